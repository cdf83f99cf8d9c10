#include "platform/shared/game_clock.h"

#include <gtest/gtest.h>

#include "machine/platform.h"

namespace vs {
namespace {

TEST(GameClock, CyclesOfTheTimeOfDay) {
  struct Case {
    int64_t nanos, cycles;
  } cases[] = {
      {0, 0},
      {kNanosPerSecond, kTimerHz},
      {kNanosPerSecond - 1, kTimerHz - 1},
      {12 * 3600 * kNanosPerSecond, 12 * 3600 * kTimerHz},
      // The last tick of the day holds until midnight...
      {kNanosPerDay - 1, kCyclesPerDay - 1},
      {86399 * kNanosPerSecond + 900'000'000, kCyclesPerDay - 1},  // held from 86399.853 s on
      {86399 * kNanosPerSecond + 800'000'000, 86399 * kTimerHz + 954545},
      // ...and the next day goes on from a whole day of cycles.
      {kNanosPerDay, kCyclesPerDay},
      {kNanosPerDay + kNanosPerSecond, kCyclesPerDay + kTimerHz},
  };
  for (const Case& c : cases) EXPECT_EQ(cyclesAtNanos(c.nanos), c.cycles) << c.nanos;
}

TEST(GameClock, FirstMomentOfACycleCount) {
  for (int64_t cycles :
       {int64_t{1}, int64_t{65536}, int64_t{1193181}, int64_t{1193183}, 40000 * kTimerHz + 7,
        kCyclesPerDay - 1, kCyclesPerDay, kCyclesPerDay + 65536 * 3}) {
    const int64_t n = nanosAtCycles(cycles);
    EXPECT_GE(cyclesAtNanos(n), cycles) << cycles;
    EXPECT_LT(cyclesAtNanos(n - 1), cycles) << cycles;
  }
}

TEST(GameClock, StartsAtTheGivenTimeAndRunsMonotonic) {
  const GameClock clock(3600 * kNanosPerSecond);
  const int64_t first = clock.now();
  EXPECT_GE(first, 3600 * kTimerHz);
  EXPECT_LT(first, 3601 * kTimerHz);
  EXPECT_GE(clock.now(), first);
  // The steady moment of a cycle count lies where now() reaches it.
  const auto at = clock.steadyAt(first + kCyclesPerTick);
  const auto startOfRun = clock.steadyAtNanos(3600 * kNanosPerSecond);
  EXPECT_NEAR(std::chrono::duration<double>(at - startOfRun).count(),
              static_cast<double>(first + kCyclesPerTick) / kTimerHz - 3600, 1e-6);
}

TEST(GameClock, DefaultStartIsTheLocalTimeOfDay) {
  const GameClock clock;
  const int64_t cycles = clock.now();
  EXPECT_GE(cycles, 0);
  EXPECT_LT(cycles, kCyclesPerDay);
}

}  // namespace
}  // namespace vs
