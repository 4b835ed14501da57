// The reorder buffer under the parallel checks: results come back in the
// order the jobs were queued whatever order the workers finish in, a cancel
// starts nothing more and waits for what is running, and a failing job's
// exception reaches whoever takes its result.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "scan/ordered_work_queue.h"

namespace zurn {
namespace {

using namespace std::chrono_literals;

TEST(OrderedWorkQueue, ResultsComeBackInQueueOrderWhateverOrderTheyFinishIn) {
  constexpr unsigned kWorkers = 4;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  OrderedWorkQueue<int, int> queue(kWorkers, [&](const int& job, unsigned worker) {
    EXPECT_LT(worker, kWorkers);
    const int now = ++running;
    for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
    }
    // Early jobs take longest, so later ones finish first.
    std::this_thread::sleep_for(std::chrono::microseconds((job % 8 == 0 ? 3000 : 0) + (7 - job % 8) * 100));
    --running;
    return job * job;
  });
  int next = 0;
  for (int job = 0; job < 200; ++job) {
    queue.Push(job);
    while (queue.Pending() > 16) {
      auto [j, result] = queue.PopFront();
      ASSERT_EQ(j, next);
      ASSERT_EQ(result, next * next);
      ++next;
    }
  }
  while (queue.Pending() != 0) {
    auto [j, result] = queue.PopFront();
    ASSERT_EQ(j, next);
    ASSERT_EQ(result, next * next);
    ++next;
  }
  EXPECT_EQ(next, 200);
  EXPECT_GT(mostAtOnce.load(), 1) << "the jobs ran one at a time";
}

TEST(OrderedWorkQueue, CancelStartsNothingMoreAndWaitsForRunningJobs) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  OrderedWorkQueue<int, int> queue(2, [&](const int& job, unsigned) {
    ++started;
    std::this_thread::sleep_for(job < 100 ? 20ms : 0ms);
    ++finished;
    return job;
  });
  for (int job = 0; job < 10; ++job) queue.Push(job);
  while (started < 2) std::this_thread::yield();
  queue.Cancel();
  const int startedBeforeCancelReturned = started;
  EXPECT_EQ(finished.load(), startedBeforeCancelReturned) << "a job still ran after the cancel returned";
  EXPECT_EQ(queue.Pending(), 0u);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(started.load(), startedBeforeCancelReturned) << "a cancelled job was started";
  EXPECT_LT(startedBeforeCancelReturned, 10);

  queue.Push(100);  // still usable
  EXPECT_EQ(queue.PopFront().second, 100);
}

TEST(OrderedWorkQueue, ACallerThatHelpsWorksInsteadOfWaitingAndStillGetsQueueOrder) {
  // The one worker holds its first job until the caller has done one itself,
  // so the caller's PopFront cannot simply wait for the worker.
  std::atomic<int> byCaller{0};
  std::atomic<int> byWorker{0};
  OrderedWorkQueue<int, int> queue(
      1,
      [&](const int& job, unsigned worker) {
        if (worker == 1) {
          ++byCaller;
        } else {
          EXPECT_EQ(worker, 0u);
          for (int i = 0; i < 10000 && byCaller == 0; ++i) std::this_thread::sleep_for(1ms);
          ++byWorker;
        }
        return job * 3;
      },
      OrderedWorkQueue<int, int>::CallerHelps::Yes);
  for (int job = 0; job < 40; ++job) queue.Push(job);
  for (int job = 0; job < 40; ++job) {
    auto [j, result] = queue.PopFront();
    ASSERT_EQ(j, job);
    ASSERT_EQ(result, job * 3);
  }
  EXPECT_GT(byCaller.load(), 0);
  EXPECT_EQ(byCaller + byWorker, 40);
}

TEST(OrderedWorkQueue, AFailingJobThrowsWhereItsResultIsTaken) {
  OrderedWorkQueue<int, int> queue(2, [](const int& job, unsigned) {
    if (job == 1) throw std::runtime_error("job 1");
    return job;
  });
  for (int job = 0; job < 3; ++job) queue.Push(job);
  EXPECT_EQ(queue.PopFront().second, 0);
  EXPECT_THROW(queue.PopFront(), std::runtime_error);
  EXPECT_EQ(queue.PopFront().second, 2);
}

}  // namespace
}  // namespace zurn
