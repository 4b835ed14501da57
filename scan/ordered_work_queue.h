#pragma once
// Jobs worked on by a fixed set of threads in the order they were queued, and
// their results taken back in that same order (a reorder buffer): whoever
// takes the results sees the sequence one thread would have produced, however
// the workers overtake each other.

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace zurn {

template <typename Job, typename Result>
class OrderedWorkQueue {
 public:
  // `work` runs on the worker threads; `worker` (0 .. workers-1) tells which
  // one, so that each can keep state of its own. When the caller helps (see
  // PopFront), it works as worker number `workers`.
  using Work = std::function<Result(const Job& job, unsigned worker)>;

  enum class CallerHelps { No, Yes };

  // At least one worker. The workers take no asynchronous signals: a Ctrl-C
  // reaches the thread that queues and takes back, which decides what to stop.
  OrderedWorkQueue(unsigned workers, Work work, CallerHelps helps = CallerHelps::No)
      : work_(std::move(work)), helps_(helps == CallerHelps::Yes), callerIndex_(workers) {
    sigset_t blocked;
    sigset_t previous;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);  // new threads inherit the mask
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this, i] { WorkerLoop(i); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  ~OrderedWorkQueue() {
    Cancel();
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    jobQueued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  OrderedWorkQueue(const OrderedWorkQueue&) = delete;
  OrderedWorkQueue& operator=(const OrderedWorkQueue&) = delete;

  // One idle worker is woken for the new job, and only when one is idle:
  // waking them all would make them fight over the lock for a single job,
  // and every wake costs the queueing thread a system call.
  void Push(Job job) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      slots_.push_back(Slot{std::move(job), std::nullopt, nullptr});
      wake = idle_ != 0;
    }
    if (wake) jobQueued_.notify_one();
  }

  // Jobs queued and not taken back yet (waiting, being worked on, or done).
  size_t Pending() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
  }

  // True when the oldest pending job has its result.
  bool FrontReady() const {
    std::lock_guard lock(mutex_);
    return !slots_.empty() && IsDone(slots_.front());
  }

  // Waits for the oldest pending job's result and takes it back with its job.
  // Only when Pending() is not 0. An exception the work threw is thrown here.
  // A caller that helps works on jobs nobody has started instead of waiting,
  // the oldest first, so its thread is never idle while there is work.
  std::pair<Job, Result> PopFront() {
    std::unique_lock lock(mutex_);
    while (helps_ && !IsDone(slots_.front()) && HasUnstarted()) RunNext(lock, callerIndex_);
    if (!IsDone(slots_.front())) {
      waitingForResult_ = true;
      resultReady_.wait(lock, [this] { return IsDone(slots_.front()); });
      waitingForResult_ = false;
    }
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    ++firstSequence_;
    lock.unlock();
    if (slot.error) std::rethrow_exception(slot.error);
    return {std::move(slot.job), std::move(*slot.result)};
  }

  // Drops every pending job: those not started are never started; those being
  // worked on are waited for and their results dropped. The queue stays
  // usable for new jobs.
  void Cancel() {
    std::unique_lock lock(mutex_);
    // Keeps the started ones (oldest first); erasing at the back leaves the
    // slots the workers hold where they are.
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(nextToStart_ - firstSequence_), slots_.end());
    waitingForResult_ = true;
    resultReady_.wait(lock, [this] { return inProgress_ == 0; });
    waitingForResult_ = false;
    firstSequence_ += slots_.size();
    slots_.clear();
  }

 private:
  struct Slot {
    Job job;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  static bool IsDone(const Slot& slot) { return slot.result.has_value() || slot.error != nullptr; }

  bool HasUnstarted() const { return nextToStart_ < firstSequence_ + slots_.size(); }

  void WorkerLoop(unsigned worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      jobQueued_.wait(lock, [this] { return closing_ || HasUnstarted(); });
      --idle_;
      if (closing_) return;
      RunNext(lock, worker);
    }
  }

  // Works on the oldest job nobody has started, with the lock let go meanwhile.
  void RunNext(std::unique_lock<std::mutex>& lock, unsigned worker) {
    // Slots are only added at the back and taken from the front once done,
    // so this one stays where it is while the lock is let go.
    Slot& slot = slots_[nextToStart_ - firstSequence_];
    ++nextToStart_;
    ++inProgress_;
    lock.unlock();
    std::optional<Result> result;
    std::exception_ptr error;
    try {
      result.emplace(work_(slot.job, worker));
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    slot.result = std::move(result);
    slot.error = error;
    --inProgress_;
    // Whoever waits wants the oldest result (or all running ones finished).
    const bool wanted = waitingForResult_ && (&slot == &slots_.front() || inProgress_ == 0);
    if (wanted) resultReady_.notify_all();
  }

  Work work_;
  const bool helps_;
  const unsigned callerIndex_;
  mutable std::mutex mutex_;
  std::condition_variable jobQueued_;
  std::condition_variable resultReady_;
  std::deque<Slot> slots_;       // pending jobs, oldest first
  uint64_t firstSequence_ = 0;   // sequence number of slots_.front()
  uint64_t nextToStart_ = 0;     // sequence number of the next job a worker takes
  unsigned inProgress_ = 0;
  unsigned idle_ = 0;               // workers waiting for a job
  bool waitingForResult_ = false;   // PopFront or Cancel is waiting
  bool closing_ = false;
  std::vector<std::thread> threads_;  // last: started once everything above exists
};

}  // namespace zurn
