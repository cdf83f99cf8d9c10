// The clock and every wait of the game. Waits idle the platform: the window
// sleeps until the next tick or event, the headless runner advances virtual
// time.
#include <cmath>

#include "machine/errors.h"
#include "machine/services.h"

namespace vs {

namespace {

int64_t currentTick(Machine& m) {
  return m.platform.now() / kCyclesPerTick;
}

}  // namespace

float clockReadingOfTick(int64_t tickOfDay) {
  const int64_t hundredths = tickOfDay * 6553600 / kTimerHz;
  return static_cast<float>(static_cast<long double>(hundredths) / 100);
}

float clockSeconds(Machine& m) {
  return clockReadingOfTick(currentTick(m) % kTicksPerDay);
}

void waitForClock(Machine& m, long double deadline) {
  const int64_t tick = currentTick(m);
  if (clockReadingOfTick(tick % kTicksPerDay) >= deadline) return;
  const int64_t nextDay = (tick / kTicksPerDay + 1) * kTicksPerDay;
  int64_t target = nextDay;  // past midnight the wait ends in any case
  if (clockReadingOfTick(kTicksPerDay - 1) >= deadline) {
    target = tick + 1;
    while (target < nextDay && clockReadingOfTick(target % kTicksPerDay) < deadline) ++target;
  }
  m.platform.wait(target * kCyclesPerTick, false);
}

void waitForNextTick(Machine& m) {
  m.platform.wait((currentTick(m) + 1) * kCyclesPerTick, false);
}

void waitSeconds(Machine& m, double seconds) {
  if (!(seconds > 0)) return;
  const auto cycles = static_cast<int64_t>(std::llround(seconds * static_cast<double>(kTimerHz)));
  m.platform.wait(m.platform.now() + cycles, false);
}

void sleepSeconds(Machine& m, int32_t seconds) {
  const uint64_t pressesBefore = m.keys.presses();
  int64_t until = kForever;
  if (seconds > 0) {
    const int64_t ticks =
        18 * static_cast<int64_t>(seconds) +
        static_cast<int64_t>(std::nearbyint(static_cast<long double>(seconds) / 5));
    until = (currentTick(m) + ticks) * kCyclesPerTick;
  }
  m.platform.pollEvents();
  while (m.keys.presses() == pressesBefore && m.platform.now() < until) {
    m.platform.wait(until, true);
  }
}

void waitForKeyInQueue(Machine& m) {
  m.platform.pollEvents();
  while (m.keys.empty()) m.platform.wait(kForever, true);
}

}  // namespace vs
