// The window's clock: the time of day read once at start, carried on by the
// monotonic clock, so that changes of the system clock do not make the game
// jump. Times are in cycles of the 1.193182 MHz timer (platform/platform.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace vs {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kNanosPerDay = 86'400 * kNanosPerSecond;

// The cycle count of a moment `nanos` after midnight of day 0: whole days
// count kCyclesPerDay each; within a day, floor(seconds * 1193182), held at the
// last cycle of the day's last tick until midnight.
int64_t cyclesAtNanos(int64_t nanos);
// The first moment (nanoseconds after midnight of day 0) whose cycle count is
// at least `cycles`.
int64_t nanosAtCycles(int64_t cycles);

class GameClock {
 public:
  using Steady = std::chrono::steady_clock;

  // Starts at the current local time of day.
  GameClock();
  // Starts `startNanosOfDay` after midnight (for tests).
  explicit GameClock(int64_t startNanosOfDay);

  int64_t now() const { return cyclesAtNanos(nanosNow()); }
  // Nanoseconds after midnight of day 0, now.
  int64_t nanosNow() const;
  // The steady-clock moment at which now() reaches `cycles`.
  Steady::time_point steadyAt(int64_t cycles) const;
  // The steady-clock moment `nanos` after midnight of day 0.
  Steady::time_point steadyAtNanos(int64_t nanos) const;
  // From now on the clock reads `d` less than it would have (a negative `d`
  // puts it ahead): the window's game time has fallen behind, or was held.
  void holdBack(Steady::duration d) { start_ += d; }

 private:
  Steady::time_point start_;
  int64_t startNanosOfDay_;
};

}  // namespace vs
