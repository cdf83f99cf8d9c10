#include "platform/shared/watch_overlay.h"
#include "machine/tick_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vs {
namespace {

// The time of any tick a file may name is shown without overflow, and the
// bar of a seek far into a run stays within the band.
TEST(WatchOverlay, TimesOfAnyTickAndTheBarStayInRange) {
  EXPECT_EQ(ticksAsTime(0), "0:00.0");
  EXPECT_EQ(ticksAsTime(762), "0:41.8");
  EXPECT_EQ(ticksAsTime(-12), "0:00.0");
  for (const int64_t ticks : {int64_t{999'999'999'999'999}, INT64_MAX}) {
    const std::string shown = ticksAsTime(ticks);
    EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
    EXPECT_GT(shown.size(), 10u) << shown;
  }
  std::vector<uint32_t> picture(320 * 200, 0);
  WatchStatus s;
  s.tick = INT64_MAX / 2;
  s.ticks = INT64_MAX;
  drawWatchOverlay(picture.data(), 320, 200, s);
  EXPECT_EQ(picture[static_cast<size_t>(199 * 320 + 319)], 0u) << "nothing beyond the bar";
}

}  // namespace
}  // namespace vs
