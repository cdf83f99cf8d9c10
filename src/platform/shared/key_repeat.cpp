/*
 * Times the repeats of the one key held, each worked out from the moment of the press so that
 * rounding errors do not add up.
 */
#include "platform/shared/key_repeat.h"

#include <cmath>

namespace vs {

void KeyRepeater::press(int key, KeyEntry entry, int64_t nanos) {
  held_ = Held{key, entry, nanos, 0};
}

void KeyRepeater::release(int key) {
  // A key that a later press has replaced no longer matches, so its release leaves the newer key
  // repeating.
  if (held_ && held_->key == key) held_.reset();
}

int64_t KeyRepeater::repeatTime(const Held& h, int64_t n) {
  return h.pressNanos + kDelayNanos +
         std::llround(static_cast<double>(n) * 1e9 / kRepeatsPerSecond);
}

int64_t KeyRepeater::repeatsDueBy(const Held& h, int64_t nanos) {
  const double since = static_cast<double>(nanos - h.pressNanos - kDelayNanos);
  if (since < 0) return 0;
  // A floating-point estimate, which the loops correct against repeatTime so that it agrees with
  // nextDue.
  auto n = static_cast<int64_t>(std::floor(since * kRepeatsPerSecond / 1e9));
  while (n > 0 && repeatTime(h, n) > nanos) --n;
  while (repeatTime(h, n + 1) <= nanos) ++n;
  // Repeat 0 falls at the end of the delay, so a last index of n means n + 1 repeats.
  return n + 1;
}

std::optional<int64_t> KeyRepeater::nextDue() const {
  if (!held_) return std::nullopt;
  return repeatTime(*held_, held_->repeatsDone);
}

}  // namespace vs
