// Clock, pause, waits, random numbers, tones and picture loading.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace vs {

// Clock reading (seconds since midnight, hundredths, changing only at a tick)
// of a tick of day.
float clockReadingOfTick(int64_t tickOfDay);
// The time of day as of the last clock tick.
float clockSeconds(Machine& m);
// Idles until the first tick whose reading is not less than `deadline`, or
// that lies past midnight after the wait began.
void waitForClock(Machine& m, long double deadline);
// Idles until the start of the next clock tick.
void waitForNextTick(Machine& m);
// Idles for `seconds` (which may be a fraction of a tick); no key ends it.
void waitSeconds(Machine& m, double seconds);
// Pauses 18 * n + nearest(n / 5) ticks, or until a key press; n = 0: until a
// key press. The key stays in the queue.
void sleepSeconds(Machine& m, int32_t seconds);
// Idles until the keyboard queue holds an entry.
void waitForKeyInQueue(Machine& m);

// The next number of the 24-bit generator, in [0, 1). Inline: the title's
// flame draws two for each of its 332,000 positions.
inline float randomUnit(Machine& m) {
  m.randomSeed = static_cast<uint32_t>(
      (static_cast<uint64_t>(m.randomSeed) * 16598013u + 12820163u) & 0xFFFFFFu);
  return static_cast<float>(m.randomSeed) / 16777216.0f;
}
void reseedRandom(Machine& m, double x);

// Queues a tone of `frequency` Hz for `ticks` clock ticks; waits for the tone
// before to end first.
void playTone(Machine& m, int16_t frequency, float ticks);
// Steps (of 2048 cycles) that a tone of `ticks` clock ticks lasts.
int toneSteps(float ticks);

// Reads a picture file into the mode 13 frame buffer. Error 53 when missing,
// 54 when it cannot be read, is no regular file, is cut short or names another
// segment. Bytes past the 64000 of the picture are not stored.
void loadPicture(Machine& m, std::string_view fileName);

}  // namespace vs
