/*
 * Turns the display's state into 0xAARRGGBB pixels and works out where the picture sits in an
 * output. Mode 0 draws glyphs from the text grid; other modes look up the frame buffer's bytes in
 * the palette. The renderers take the start of the whole picture's buffer, even for a few rows or
 * one span, so parts can be redrawn in place.
 */
#include "platform/shared/picture.h"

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

// Rows here are pixel rows and may begin inside a character cell: row 20 is row 4 of the glyphs in
// text row 1.
void renderTextRows(const DisplayState& d, int firstRow, int endRow, uint32_t* out) {
  const int width = kTextModeColumns * kGlyphWidth;
  for (int y = firstRow; y < endRow; ++y) {
    const int row = y / kGlyphHeight;
    const int glyphRow = y % kGlyphHeight;
    uint32_t* p = out + static_cast<size_t>(y) * width;
    for (int column = 0; column < kTextModeColumns; ++column, p += kGlyphWidth) {
      const TextCell& cell = d.textGrid[static_cast<size_t>(row * kTextModeColumns + column)];
      const uint32_t fg = argbOf(d.palette[cell.colour & 15]);
      // Three bits pick the background, so bit 7 has no effect here: 0x1F gives colour 15 on
      // colour 1.
      const uint32_t bg = argbOf(d.palette[(cell.colour >> 4) & 7]);
      const uint8_t bits = kGlyphs8x16[cell.ch][glyphRow];
      for (int c = 0; c < kGlyphWidth; ++c) p[c] = (bits & (0x80 >> c)) ? fg : bg;
    }
  }
}

}  // namespace

PictureSize pictureSize(const DisplayState& d) {
  if (d.mode == 0) return {kTextModeColumns * kGlyphWidth, kTextModeRows * kGlyphHeight};
  return {d.width, d.height};
}

void renderPicture(const DisplayState& d, uint32_t* out) {
  renderPictureRows(d, 0, pictureSize(d).height, out);
}

void renderPictureRows(const DisplayState& d, int firstRow, int endRow, uint32_t* out) {
  if (d.mode == 0) {
    renderTextRows(d, firstRow, endRow, out);
    return;
  }
  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = argbOf(d.palette[i]);
  const size_t from = static_cast<size_t>(firstRow) * d.width;
  const size_t to = static_cast<size_t>(endRow) * d.width;
  const uint8_t* in = d.frameBuffer.data();
  for (size_t i = from; i < to; ++i) out[i] = colours[in[i]];
}

// Reads the frame buffer whatever the mode, so the caller must be in a graphics mode.
void renderPictureSpan(const DisplayState& d, int row, int first, int end, uint32_t* out) {
  const size_t base = static_cast<size_t>(row) * d.width;
  const uint8_t* in = d.frameBuffer.data() + base;
  uint32_t* to = out + base;
  for (int x = first; x < end; ++x) to[x] = argbOf(d.palette[in[x]]);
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
  // A 640x400 source in 1280x960 gets factors 2 and 2: a 1280x800 stage, still to be stretched to
  // 960 rows. Where the factors fill the rectangle exactly, the stage keeps its default size.
  if (kx * source.width != l.width || ky * source.height != l.height) {
    l.stageWidth = kx * source.width;
    l.stageHeight = ky * source.height;
  }
  return l;
}

}  // namespace vs
