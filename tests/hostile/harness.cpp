// The hostile sweep's own machinery (HostileSweep.h): the watchdog and the all-pairs tuples.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "HostileSweep.h"

namespace {

using namespace qzchostile;

TEST(HostileHarness, WatchdogAbortsACallThatHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Watchdog dog(std::chrono::milliseconds(100));
        dog.Enter("sleeper", {1, 2}, "");
        // Never returns by itself: only the watchdog ends it, however slow the machine.
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      },
      "sleeper\\(1, 2\\) has not returned after 100 ms");
}

TEST(HostileHarness, TuplesCoverEveryPairOfSlots) {
  std::vector<Tuple> seen;
  // Each slot is its ordinary value, then its hostile ones. {2, 3, 0} pairs the first two slots
  // while the third keeps its ordinary 0.
  ForTuples({{0, {1, 2}}, {0, {3}}, {0, {4, 5}}}, [&](const Tuple& t) { seen.push_back(t); });
  for (const Tuple& want :
       {Tuple{0, 0, 0}, Tuple{2, 3, 0}, Tuple{1, 0, 5}, Tuple{0, 3, 4}, Tuple{2, 3, 5}}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end())
        << want[0] << want[1] << want[2];
  }
}

}  // namespace
