/*
 * Tests ContainerBudget, which checks one file's unpacking against ContainerLimits and fails a
 * check once a limit is passed, keeping that first reason. The first test trips each limit on its
 * own fresh budget. The second test shows that a tiny stored size does not trip the ratio check,
 * and that Enter and Leave in pairs leave nothing behind.
 */
#include "engine/containers/container_budget.h"

#include <gtest/gtest.h>

namespace zurn::containers {
namespace {

TEST(ContainerBudget, EachLimitStopsWithItsOwnReasonAndTheFirstReasonStays) {
  ContainerLimits limits;
  limits.maxDepth = 2;
  limits.maxPartsPerContainer = 3;
  // A 10 MiB part limit under a 12 MiB file limit lets two 7 MiB parts pass singly but fail
  // together.
  limits.maxBytesPerPart = 10u << 20;
  limits.maxBytesPerFile = 12u << 20;
  limits.maxRatio = 100;
  ContainerBudget budget(limits);

  EXPECT_TRUE(budget.AllowPart(2));
  EXPECT_TRUE(budget.AllowBytes(0, 8u << 20, 1u << 20));
  EXPECT_FALSE(budget.exhausted());

  // 8 MiB plus 3 MiB is 11 MiB, above the 10 MiB part limit.
  EXPECT_FALSE(budget.AllowBytes(8u << 20, 3u << 20, 1u << 20));  // part over 10 MiB
  EXPECT_NE(budget.reason().find("part larger"), std::string::npos);
  // Any later failure keeps the reason of the first.
  EXPECT_FALSE(budget.AllowPart(3));
  EXPECT_NE(budget.reason().find("part larger"), std::string::npos);  // the first reason stays

  // Each row names a limit, a call sequence that passes it, and text the reason must hold.
  const struct {
    const char* what;
    bool (*hit)(ContainerBudget&);
    const char* reason;
  } cases[] = {
      {"parts", [](ContainerBudget& b) { return b.AllowPart(3); }, "more than 3 parts"},
      {"file bytes",
       [](ContainerBudget& b) { return b.AllowBytes(0, 7u << 20, 1u << 20) && b.AllowBytes(0, 7u << 20, 1u << 20); },
       "unpacked from one file"},
      {"ratio", [](ContainerBudget& b) { return b.AllowBytes(0, 2u << 20, 1000); }, "times its stored size"},
      {"depth", [](ContainerBudget& b) { return b.Enter() && b.Enter() && b.Enter(); }, "deeper than 2"},
  };
  // A fresh budget per row keeps an earlier row's reason from hiding this row's.
  for (const auto& c : cases) {
    ContainerBudget fresh(limits);
    EXPECT_FALSE(c.hit(fresh)) << c.what;
    EXPECT_NE(fresh.reason().find(c.reason), std::string::npos) << c.what << ": " << fresh.reason();
  }
}

TEST(ContainerBudget, SmallPartsNeverTripTheRatioAndLeavingFreesDepth) {
  ContainerBudget budget;
  // With default limits, a stored size of one byte is not judged by ratio, though it would be
  // about a million to one.
  EXPECT_TRUE(budget.AllowBytes(0, 1u << 20, 1));  // 1 MiB from one byte: too small to judge
  // Each Enter is matched by Leave, so forty rounds end back at depth 0.
  for (int round = 0; round < 40; ++round) {
    ASSERT_TRUE(budget.Enter());
    budget.Leave();
  }
  EXPECT_EQ(budget.depth(), 0u);
  EXPECT_FALSE(budget.exhausted());
}

}  // namespace
}  // namespace zurn::containers
