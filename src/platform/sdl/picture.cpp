/*
 * Converts the display state to 32-bit ARGB pixels and works out where the picture sits in the
 * window. Mode 0 is drawn from character cells and glyphs, other modes from the frame buffer
 * through the palette. renderPicture writes rows with no padding, so its buffer must hold the
 * width times height that pictureSize gives for the same state.
 */
#include "platform/sdl/picture.h"

#include <algorithm>
#include <array>

#include "display/text.h"

namespace vs {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

uint32_t argbOf(const Rgb6& c) {
  return 0xFF000000u | static_cast<uint32_t>(widenComponent(c.r)) << 16 |
         static_cast<uint32_t>(widenComponent(c.g)) << 8 | widenComponent(c.b);
}

void renderTextGrid(const DisplayState& d, uint32_t* out) {
  const int width = kTextModeColumns * kGlyphWidth;
  for (int row = 0; row < kTextModeRows; ++row) {
    for (int column = 0; column < kTextModeColumns; ++column) {
      const TextCell& cell = d.textGrid[static_cast<size_t>(row * kTextModeColumns + column)];
      const uint32_t fg = argbOf(d.palette[cell.colour & 15]);
      // Three bits pick the background, so it comes from the first eight palette entries and bit 7
      // has no effect: 0x1E is colour 14 on colour 1.
      const uint32_t bg = argbOf(d.palette[(cell.colour >> 4) & 7]);
      const uint8_t* glyph = kGlyphs8x16[cell.ch];
      for (int r = 0; r < kGlyphHeight; ++r) {
        uint32_t* p = out + static_cast<size_t>(row * kGlyphHeight + r) * width + column * kGlyphWidth;
        for (int c = 0; c < kGlyphWidth; ++c) p[c] = (glyph[r] & (0x80 >> c)) ? fg : bg;
      }
    }
  }
}

}  // namespace

PictureSize pictureSize(const DisplayState& d) {
  if (d.mode == 0) return {kTextModeColumns * kGlyphWidth, kTextModeRows * kGlyphHeight};
  return {d.width, d.height};
}

void renderPicture(const DisplayState& d, uint32_t* out) {
  if (d.mode == 0) {
    renderTextGrid(d, out);
    return;
  }
  // Converting the palette once leaves one lookup per pixel, and an 8-bit index cannot pass the
  // end of 256 entries.
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = argbOf(d.palette[i]);
  const size_t count = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  const uint8_t* in = d.frameBuffer.data();
  for (size_t i = 0; i < count; ++i) out[i] = colours[in[i]];
}

PictureLayout layoutPicture(int outWidth, int outHeight, PictureSize source) {
  PictureLayout l;
  if (outWidth <= 0 || outHeight <= 0 || source.width <= 0 || source.height <= 0) return l;
  // The largest 4:3 rectangle that fits, centred.
  if (static_cast<int64_t>(outWidth) * 3 <= static_cast<int64_t>(outHeight) * 4) {
    l.width = outWidth;
    l.height = std::max(1, outWidth * 3 / 4);
  } else {
    l.height = outHeight;
    l.width = std::max(1, outHeight * 4 / 3);
  }
  l.x = (outWidth - l.width) / 2;
  l.y = (outHeight - l.height) / 2;
  // The largest whole enlargement of each axis that fits the rectangle.
  const int kx = std::max(1, l.width / source.width);
  const int ky = std::max(1, l.height / source.height);
  // The stage size is set only if whole multiples miss the rectangle. A 320 by 200 source in 800
  // by 600 gets factors 2 and 3, so the stage is 640 by 600.
  if (kx * source.width != l.width || ky * source.height != l.height) {
    l.stageWidth = kx * source.width;
    l.stageHeight = ky * source.height;
  }
  return l;
}

}  // namespace vs
