#include <cmath>

#include "machine/errors.h"
#include "machine/numbers.h"
#include "machine/observer.h"
#include "machine/services.h"

namespace vs {

namespace {
constexpr int64_t kCyclesPerStep = 2048;
}

int toneSteps(float ticks) {
  const int64_t n = wholeToInt64(nearestInteger(static_cast<Real>(ticks) * 22));
  const int64_t steps = n + n / 2;
  return static_cast<int>(steps > 65535 ? 65535 : steps);
}

void playTone(Machine& m, int16_t frequency, float ticks) {
  if (ticks == 0) {
    m.platform.stopTones();
    m.toneEnd = m.platform.now();
    return;
  }
  if (!(ticks > 0) || ticks >= 65536 || frequency < 37) raiseError(kErrorIllegalCall);
  const int steps = toneSteps(ticks);
  if (steps == 0) return;
  // Wait for the tone before to end; it ends to within one step, and the next
  // one follows it without a gap.
  if (m.toneEnd > m.platform.now()) m.platform.wait(m.toneEnd, false);
  const int64_t now = m.platform.now();
  const int64_t start = now - m.toneEnd < kCyclesPerStep ? m.toneEnd : now;
  const int64_t end = start + steps * kCyclesPerStep;
  m.platform.queueTone(frequency, start, end);
  m.toneEnd = end;
  if (m.deviceObserver != nullptr) m.deviceObserver->toneQueued(m, frequency, steps);
}

}  // namespace vs
