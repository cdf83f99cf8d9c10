/*
 * Converts nanoseconds after midnight of day 0 to timer cycles and back, and builds a clock on the
 * two. The local time of day is read once, when GameClock is made without a start; readings then
 * add steady-clock time to it. now() runs through nanosNow() and cyclesAtNanos(), steadyAt() the
 * other way through nanosAtCycles(). Both count from start_, so holdBack() shifts the two
 * directions together.
 */
#include "platform/shared/game_clock.h"

#include <ctime>

#include "machine/platform.h"

namespace vs {

namespace {

int64_t localNanosOfDay() {
  const auto wall = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = wall.time_since_epoch();
  const auto subsecond =
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          sinceEpoch - std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch))
          .count();
  const int64_t secondsOfDay = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  int64_t nanos = secondsOfDay * kNanosPerSecond + (subsecond < 0 ? 0 : subsecond);
  return nanos >= kNanosPerDay ? kNanosPerDay - 1 : nanos;  // a leap second
}

}  // namespace

int64_t cyclesAtNanos(int64_t nanos) {
  int64_t day = nanos / kNanosPerDay;
  int64_t ofDay = nanos % kNanosPerDay;
  // Division truncates toward zero: -1 ns first gives day 0 and ofDay -1, which this turns into
  // the last nanosecond of day -1.
  if (ofDay < 0) ofDay += kNanosPerDay, --day;
  const int64_t seconds = ofDay / kNanosPerSecond;
  const int64_t rest = ofDay % kNanosPerSecond;
  // Seconds and rest are scaled apart because a whole day's nanoseconds times kTimerHz would
  // overflow 64 bits.
  int64_t cycles = seconds * kTimerHz + rest * kTimerHz / kNanosPerSecond;
  if (cycles > kCyclesPerDay - 1) cycles = kCyclesPerDay - 1;
  return day * kCyclesPerDay + cycles;
}

int64_t nanosAtCycles(int64_t cycles) {
  int64_t day = cycles / kCyclesPerDay;
  int64_t ofDay = cycles % kCyclesPerDay;
  if (ofDay < 0) ofDay += kCyclesPerDay, --day;
  const int64_t seconds = ofDay / kTimerHz;
  // The rest is rounded up: 1 cycle gives 839 ns, since 838 ns would still floor to 0 cycles.
  const int64_t rest = ofDay % kTimerHz;
  // Smallest n with floor(n * kTimerHz / 1e9) >= rest.
  const int64_t nanos = (rest * kNanosPerSecond + kTimerHz - 1) / kTimerHz;
  return day * kNanosPerDay + seconds * kNanosPerSecond + nanos;
}

GameClock::GameClock() : GameClock(localNanosOfDay()) {}

GameClock::GameClock(int64_t startNanosOfDay)
    : start_(Steady::now()), startNanosOfDay_(startNanosOfDay) {}

int64_t GameClock::nanosNow() const {
  return startNanosOfDay_ +
         std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now() - start_).count();
}

GameClock::Steady::time_point GameClock::steadyAtNanos(int64_t nanos) const {
  return start_ + std::chrono::nanoseconds(nanos - startNanosOfDay_);
}

GameClock::Steady::time_point GameClock::steadyAt(int64_t cycles) const {
  return steadyAtNanos(nanosAtCycles(cycles));
}

}  // namespace vs
