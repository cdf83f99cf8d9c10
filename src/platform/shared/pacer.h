// When the game's time is due on the real clock: a cycle of the game's time
// (platform.h) falls due at the steady-clock moment the pacer names, counted
// from an anchor at the given speed. The window re-anchors whenever the pace
// changes: a speed change, the end of a pause or of a seek, or a stall it
// does not catch up.
#pragma once

#include <chrono>
#include <cstdint>

namespace vs {

class Pacer {
 public:
  using Steady = std::chrono::steady_clock;

  // The speeds of watching a run, slowest first; kNormalSpeed is 1x.
  static constexpr int kSpeeds = 7;
  static constexpr int kNormalSpeed = 2;
  // The speed of index `i` as a fraction: 1/4, 1/2, 1, 2, 4, 8, 16.
  static constexpr int speedNumerator(int i) { return i <= 2 ? 1 : 1 << (i - 2); }
  static constexpr int speedDenominator(int i) { return i >= 2 ? 1 : 1 << (2 - i); }

  // From now on, `cycle` is due at `at` and later cycles follow at the speed.
  void anchor(int64_t cycle, Steady::time_point at) {
    anchorCycle_ = cycle;
    anchorAt_ = at;
  }
  void setSpeed(int index) { speed_ = index; }
  int speed() const { return speed_; }
  // Every cycle falls due `d` later than it would have.
  void holdBack(Steady::duration d) { anchorAt_ += d; }

  Steady::time_point dueAt(int64_t cycle) const;

 private:
  int64_t anchorCycle_ = 0;
  Steady::time_point anchorAt_{};
  int speed_ = kNormalSpeed;
};

}  // namespace vs
