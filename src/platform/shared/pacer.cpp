#include "platform/shared/pacer.h"

#include "machine/platform.h"

namespace vs {

Pacer::Steady::time_point Pacer::dueAt(int64_t cycle) const {
  // In nanoseconds through a double: a run of days is 10^11 cycles, which
  // times 10^9 would not fit 64 bits; a nanosecond or so either way is
  // nothing to the pace.
  const double nanos = static_cast<double>(cycle - anchorCycle_) * 1e9 * speedDenominator(speed_) /
                       (static_cast<double>(kTimerHz) * speedNumerator(speed_));
  return anchorAt_ + std::chrono::nanoseconds(static_cast<int64_t>(nanos));
}

}  // namespace vs
