// The one narrow interface through which the game reaches the machine: time,
// waiting, events and keys, presentation and tones. The window (SDL) and the
// headless runner implement it; the game code never sees either.
#pragma once

#include <cstdint>
#include <limits>

namespace vs {

struct DisplayState;
class KeyQueue;

// Time is counted in cycles of the 1.193182 MHz timer. One clock tick is 65536
// cycles and a day has 1573040 ticks; the cycle count of a moment is
// day * kCyclesPerDay + the cycles of its tick of day + the cycles into that
// tick. The last tick of a day holds until midnight.
constexpr int64_t kTimerHz = 1193182;
constexpr int64_t kCyclesPerTick = 65536;
constexpr int64_t kTicksPerDay = 1573040;
constexpr int64_t kCyclesPerDay = kTicksPerDay * kCyclesPerTick;
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// Tick of day holding a time of day given in hundredths of a second since
// midnight; times before midnight give tick 0, times past the day's last
// tick start give that last tick.
constexpr int64_t tickOfDayForHundredths(int64_t hundredths) {
  if (hundredths <= 0) return 0;
  const int64_t tick = hundredths * kTimerHz / (100 * kCyclesPerTick);
  return tick < kTicksPerDay ? tick : kTicksPerDay - 1;
}

// The first whole hundredth of a second since midnight that lies in tick
// `tickOfDay`: tickOfDayForHundredths gives the tick back.
constexpr int64_t hundredthsOfTickStart(int64_t tickOfDay) {
  return (tickOfDay * kCyclesPerTick * 100 + kTimerHz - 1) / kTimerHz;
}

// The tick holding 12:00:00.00, where runs start unless told otherwise.
constexpr int64_t kNoonTickOfDay = tickOfDayForHundredths(12 * 3600 * 100);

// Ending the program: wait and pollEvents may end it from inside the game's
// call chain by throwing ProgramExit (machine/errors.h), which unwinds every
// procedure that runs, without finishing it, to the program's entry. The
// window does so with status 0 when the player closes it (in any wait or
// poll); the headless platform with status 4 when a wait reaches the run's
// tick limit, and with status 3 when a wait for a key press without a
// deadline finds no key left in its script. No other call of the platform
// throws, and nothing the platform throws is a GameError.
class Platform {
 public:
  virtual ~Platform() = default;

  // The screen to present and the queue that keys arrive in. Called once,
  // before anything else.
  virtual void attach(const DisplayState& display, KeyQueue& keys) = 0;

  // The current time in cycles (see above).
  virtual int64_t now() = 0;

  // Presents the screen, then idles until now() >= until, or, with
  // wakeOnKeyPress, until a key press arrives (KeyQueue::presses changes).
  // until may be kForever. Never spins. May end the program (see above).
  virtual void wait(int64_t until, bool wakeOnKeyPress) = 0;

  // Delivers pending events (keys, window events) without waiting. May end
  // the program (see above).
  virtual void pollEvents() = 0;

  // Sounds a square wave of `frequency` Hz from cycle `start` to cycle `end`.
  virtual void queueTone(int frequency, int64_t start, int64_t end) = 0;

  // Silences every tone, sounding or queued.
  virtual void stopTones() = 0;
};

}  // namespace vs
