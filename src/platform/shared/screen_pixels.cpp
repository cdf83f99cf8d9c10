/*
 * Turns palette indices into opaque true-colour pixels and works out where the finished picture
 * sits in an output. A caller builds the colour table once, then passes it to the row or span
 * functions, which share one whole-picture buffer and write only their part of it. The text grid
 * goes the same way, after each of its rows has been turned into indices.
 */
#include "platform/shared/screen_pixels.h"

#include <algorithm>
#include <array>

#include "machine/text.h"

namespace vs {

namespace {

uint32_t argbOf(const Rgb6& c) {
  return 0xFF000000u | static_cast<uint32_t>(widenComponent(c.r)) << 16 |
         static_cast<uint32_t>(widenComponent(c.g)) << 8 | widenComponent(c.b);
}

// The text grid's indices, a row at a time, through the palette.
void renderTextRows(const DisplayState& d, const PaletteColours& colours, int firstRow, int endRow,
                    uint32_t* out) {
  std::array<uint8_t, kTextPictureWidth> indices;
  for (int y = firstRow; y < endRow; ++y) {
    renderTextGridRow(d, y, indices.data());
    // Offset by y itself, not y - firstRow, since out begins at the picture's row 0.
    uint32_t* p = out + static_cast<size_t>(y) * kTextPictureWidth;
    for (int x = 0; x < kTextPictureWidth; ++x) p[x] = colours[indices[x]];
  }
}

}  // namespace

PictureSize pictureSize(const DisplayState& d) {
  if (d.mode == 0) return {kTextPictureWidth, kTextPictureHeight};
  return {d.width, d.height};
}

PaletteColours paletteColours(const DisplayState& d) {
  PaletteColours colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = argbOf(d.palette[i]);
  return colours;
}

void renderPicture(const DisplayState& d, uint32_t* out) {
  renderPictureRows(d, paletteColours(d), 0, pictureSize(d).height, out);
}

void renderPictureRows(const DisplayState& d, const PaletteColours& colours, int firstRow,
                       int endRow, uint32_t* out) {
  if (d.mode == 0) {
    renderTextRows(d, colours, firstRow, endRow, out);
    return;
  }
  const size_t from = static_cast<size_t>(firstRow) * d.width;
  const size_t to = static_cast<size_t>(endRow) * d.width;
  const uint8_t* in = d.frameBuffer.data();
  for (size_t i = from; i < to; ++i) out[i] = colours[in[i]];
}

void renderPictureSpan(const DisplayState& d, const PaletteColours& colours, int row, int first,
                       int end, uint32_t* out) {
  // There is no text branch and no clipping here: the caller passes a graphics mode and a row and
  // columns inside the picture.
  const size_t base = static_cast<size_t>(row) * d.width;
  const uint8_t* in = d.frameBuffer.data() + base;
  uint32_t* to = out + base;
  for (int x = first; x < end; ++x) to[x] = colours[in[x]];
}

PictureLayout layoutPicture(int outWidth, int outHeight, PictureSize source) {
  PictureLayout l;
  // Without any area the layout stays all zeros, and the divisions by the source's size below are
  // never reached with 0.
  if (outWidth <= 0 || outHeight <= 0 || source.width <= 0 || source.height <= 0) return l;
  // The largest 4:3 rectangle that fits, centred.
  if (static_cast<int64_t>(outWidth) * 3 <= static_cast<int64_t>(outHeight) * 4) {
    l.width = outWidth;
    // An output 1 pixel wide gives 1 * 3 / 4 = 0, which is raised to 1.
    l.height = std::max(1, outWidth * 3 / 4);
  } else {
    l.height = outHeight;
    l.width = std::max(1, outHeight * 4 / 3);
  }
  l.x = (outWidth - l.width) / 2;
  l.y = (outHeight - l.height) / 2;
  // The smallest whole enlargement of each axis that reaches the rectangle:
  // smoothing it down to the rectangle blends only where pixels meet.
  const int kx = std::max(1, (l.width + source.width - 1) / source.width);
  const int ky = std::max(1, (l.height + source.height - 1) / source.height);
  // 320x200 in a 1440x1080 rectangle gives kx = 5 and ky = 6, so a stage of 1600x1200. 640x480 in
  // 1280x960 gives 2 and 2, an exact fit, and the stage stays 0.
  if (kx * source.width != l.width || ky * source.height != l.height) {
    l.stageWidth = kx * source.width;
    l.stageHeight = ky * source.height;
  }
  return l;
}

}  // namespace vs
