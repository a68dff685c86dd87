// The memory an item load may take: a quarter of what the system has available, within
// 64 MiB and 2 GiB.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include "common/app.h"
#include "support/test_app.h"

namespace kv {
namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

TEST(MemoryBudget, QuarterOfAvailableWithinBounds) {
  struct Case {
    int64_t available, budget;
  } cases[] = {
      {0, 64 * kMiB},                   // nothing could be told
      {100 * kMiB, 64 * kMiB},          // a small machine still reads large items
      {256 * kMiB, 64 * kMiB},
      {1024 * kMiB, 256 * kMiB},
      {6000 * kMiB + 4, 1500 * kMiB + 1},
      {9000 * kMiB, 2048 * kMiB},       // never more than 2 GiB
      {int64_t(1) << 50, 2048 * kMiB},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadMemoryBudget(c.available), c.budget) << c.available;
}

TEST(MemoryBudget, AppStartsWithTheSystemsFigure) {
  const int64_t available = AvailableMemory();
  EXPECT_GT(available, 0);  // /proc/meminfo says MemAvailable on every Linux we run on
  test::TestApp t;
  EXPECT_GE(t.app.memory_budget, 64 * kMiB);
  EXPECT_LE(t.app.memory_budget, 2048 * kMiB);
}

}  // namespace
}  // namespace kv
