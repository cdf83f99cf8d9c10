// The pace of the game's time against the real clock, at the speeds of
// watching a run.
#include "platform/shared/pacer.h"

#include <gtest/gtest.h>

#include "machine/platform.h"

namespace vs {
namespace {

TEST(Pacer, CyclesFallDueAtTheSpeedFromTheAnchor) {
  const Pacer::Steady::time_point at{std::chrono::seconds(100)};
  const double factors[Pacer::kSpeeds] = {0.25, 0.5, 1, 2, 4, 8, 16};
  for (int i = 0; i < Pacer::kSpeeds; ++i) {
    Pacer p;
    p.setSpeed(i);
    p.anchor(5 * kCyclesPerDay, at);  // far into the run: no overflow
    EXPECT_EQ(p.dueAt(5 * kCyclesPerDay), at) << i;
    // One second of the game's time is 1/factor seconds of the real clock.
    const auto due = p.dueAt(5 * kCyclesPerDay + kTimerHz) - at;
    EXPECT_NEAR(std::chrono::duration<double>(due).count(), 1 / factors[i], 1e-6) << i;
  }
  Pacer p;
  p.anchor(0, at);
  EXPECT_EQ(p.speed(), Pacer::kNormalSpeed);
  p.holdBack(std::chrono::milliseconds(300));
  EXPECT_EQ(p.dueAt(0), at + std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace vs
