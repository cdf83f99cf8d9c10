// The overlay of watching a run: a band across the bottom of the picture the
// window shows (never the game's frame buffer), with the time watched and
// the run's length, the speed, and a progress bar.
#pragma once

#include <cstdint>
#include <string>

#include "machine/tick_time.h"

namespace vs {

struct WatchStatus {
  int64_t tick = 0;   // the tick shown
  int64_t ticks = 0;  // the run's length
  int speed = 2;      // Pacer's speed index
  bool paused = false;
};

// "0:12.3 / 0:41.8  2x  paused"
std::string watchStatusText(const WatchStatus& s);

// The band's height on a picture `height` rows high.
int watchOverlayRows(int height);

// Draws the band over the bottom rows of `picture` (true colour,
// 0x00RRGGBB, `width` x `height`): the picture under it darkened, the text,
// and the progress bar.
void drawWatchOverlay(uint32_t* picture, int width, int height, const WatchStatus& s);

}  // namespace vs
