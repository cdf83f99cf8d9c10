/*
 * Draws the status band of a watched run straight into a finished true-colour picture. The band's
 * height is chosen from the picture's height; the rows under it are darkened first, then the text
 * and the bar are written over them, so that order has to stay. Nothing is kept between calls.
 */
#include "platform/shared/watch_overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "machine/platform.h"
#include "machine/text.h"
#include "platform/shared/pacer.h"

namespace vs {

namespace {

constexpr uint32_t kText = 0xFFFFFF;
constexpr uint32_t kBarDone = 0xFFFF55;
constexpr uint32_t kBarToGo = 0x555555;

}  // namespace

std::string watchStatusText(const WatchStatus& s) {
  const int num = Pacer::speedNumerator(s.speed), den = Pacer::speedDenominator(s.speed);
  std::string speed = den == 1 ? std::to_string(num) + "x" : "1/" + std::to_string(den) + "x";
  return ticksAsTime(s.tick) + " / " + ticksAsTime(s.ticks) + "  " + speed +
         (s.paused ? "  paused" : "");
}

int watchOverlayRows(int height) {
  return height >= 400 ? 28 : 16;
}

void drawWatchOverlay(uint32_t* picture, int width, int height, const WatchStatus& s) {
  const int rows = watchOverlayRows(height);
  const int glyphHeight = height >= 400 ? 16 : 8;
  const int top = height - rows;
  for (int y = top; y < height; ++y) {
    uint32_t* row = picture + static_cast<size_t>(y) * static_cast<size_t>(width);
    // Quarters each colour channel; the mask removes the bits shifted in from the channel above
    // and also leaves the top byte 0.
    for (int x = 0; x < width; ++x) row[x] = (row[x] >> 2) & 0x3F3F3F;
  }
  const std::string text = watchStatusText(s);
  const int textTop = top + 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = 8 + static_cast<int>(i) * 8;
    // Stops at the first character that would not fit whole: a picture 320 wide takes 39.
    if (left + 8 > width) break;
    const auto ch = static_cast<uint8_t>(text[i]);
    for (int gy = 0; gy < glyphHeight; ++gy) {
      const uint8_t bits = glyphHeight == 16 ? kGlyphs8x16[ch][gy] : kGlyphs8x8[ch][gy];
      uint32_t* row = picture + static_cast<size_t>(textTop + gy) * static_cast<size_t>(width);
      for (int gx = 0; gx < 8; ++gx) {
        if (bits & (0x80 >> gx)) row[left + gx] = kText;
      }
    }
  }
  // In the 28-row band the bar fills rows 20 to 23. In the 16-row band it starts at row 12, and
  // the limit of height - 1 cuts it to three rows, keeping the last row free.
  const int barTop = textTop + glyphHeight + 2, barEnd = std::min(height - 1, barTop + 4);
  const int barLeft = 8, barRight = width - 8;
  // At width 320 the bar is 304 pixels, so tick 50 of 200 fills 76. The clamp holds a tick past
  // the end at a full bar, and a run of length 0 shows an empty one.
  const int64_t done =
      s.ticks > 0
          ? std::clamp<int64_t>(
                static_cast<int64_t>(static_cast<double>(s.tick) * (barRight - barLeft) / s.ticks),
                0, barRight - barLeft)
          : 0;
  for (int y = barTop; y < barEnd; ++y) {
    uint32_t* row = picture + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = barLeft; x < barRight; ++x) row[x] = x - barLeft < done ? kBarDone : kBarToGo;
  }
}

}  // namespace vs
