#pragma once
// One read of a file done on a thread of its own, so that the next block of a
// long pass is fetched while the current one is searched. Whoever holds a
// ReadAhead touches the file only while no read is in flight (after Wait).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/io/file_io.h"

namespace zurn {

class ReadAhead {
 public:
  explicit ReadAhead(FileIO& file);
  ~ReadAhead();  // waits for a read in flight
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading `count` bytes at `offset` into `into`; none may be in flight.
  void Start(uint64_t offset, uint8_t* into, size_t count);
  bool InFlight() const { return inFlight_; }
  // The read's result (bytes, or -1 when the seek or the read failed).
  int64_t Wait();

 private:
  void Run();

  FileIO& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t offset_ = 0;
  uint8_t* into_ = nullptr;
  size_t count_ = 0;
  int64_t result_ = 0;
  bool requested_ = false;
  bool done_ = false;
  bool quit_ = false;
  bool inFlight_ = false;  // only the owner's thread reads and writes it
  std::thread thread_;     // last: starts once everything above is set
};

}  // namespace zurn
