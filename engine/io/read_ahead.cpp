#include "engine/io/read_ahead.h"

namespace zurn {

ReadAhead::ReadAhead(FileIO& file) : file_(file), thread_([this] { Run(); }) {}

ReadAhead::~ReadAhead() {
  if (inFlight_) Wait();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::Start(uint64_t offset, uint8_t* into, size_t count) {
  {
    std::lock_guard lock(mutex_);
    offset_ = offset;
    into_ = into;
    count_ = count;
    requested_ = true;
    done_ = false;
  }
  inFlight_ = true;
  changed_.notify_all();
}

int64_t ReadAhead::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  inFlight_ = false;
  return result_;
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return requested_ || quit_; });
    if (quit_) return;
    requested_ = false;
    const uint64_t offset = offset_;
    uint8_t* const into = into_;
    const size_t count = count_;
    lock.unlock();
    const int64_t got = file_.Seek(offset) ? file_.Read(into, count) : -1;
    lock.lock();
    result_ = got;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace zurn
