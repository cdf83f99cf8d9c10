#include "machine/tick_time.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "machine/platform.h"

namespace vs {

std::string ticksAsTime(int64_t ticks) {
  // Within what the product below holds (far beyond any run's length).
  constexpr int64_t kMostTicks = INT64_MAX / (kCyclesPerTick * 10);
  ticks = std::clamp<int64_t>(ticks, 0, kMostTicks);
  const int64_t tenths = ticks * kCyclesPerTick * 10 / kTimerHz;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

}  // namespace vs
