/*
 * Turns the display state into an indexed picture or into plain UTF-8 text, reading the state
 * without changing it.
 */
#include "runner/screen_dump.h"

#include "machine/code_page.h"
#include "machine/text.h"

namespace vs {

// The palette is filled in every mode, entry 5 going to bytes 15 to 17, so two images with equal
// pixels still compare unequal after a palette change. The buffers of `out` are reused from call
// to call.
void renderIndexed(const DisplayState& d, IndexedImage& out) {
  for (int i = 0; i < 256; ++i) {
    out.palette[static_cast<size_t>(3 * i)] = widenComponent(d.palette[static_cast<size_t>(i)].r);
    out.palette[static_cast<size_t>(3 * i + 1)] =
        widenComponent(d.palette[static_cast<size_t>(i)].g);
    out.palette[static_cast<size_t>(3 * i + 2)] =
        widenComponent(d.palette[static_cast<size_t>(i)].b);
  }
  if (d.mode != 0) {
    out.width = d.width;
    out.height = d.height;
    // The frame buffer must hold at least width * height bytes.
    out.pixels.assign(d.frameBuffer.begin(), d.frameBuffer.begin() + d.width * d.height);
    return;
  }
  out.width = kTextPictureWidth;
  out.height = kTextPictureHeight;
  out.pixels.resize(static_cast<size_t>(kTextPictureWidth) * kTextPictureHeight);
  for (int y = 0; y < kTextPictureHeight; ++y) {
    renderTextGridRow(d, y, out.pixels.data() + static_cast<size_t>(y) * kTextPictureWidth);
  }
}

std::string textScreen(const DisplayState& d) {
  std::string out;
  for (int row = 0; row < kTextModeRows; ++row) {
    std::string line;
    for (int col = 0; col < kTextModeColumns; ++col) {
      line += static_cast<char>(d.textGrid[static_cast<size_t>(row * kTextModeColumns + col)].ch);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
    out += cp437ToUtf8(line);
    out += '\n';
  }
  return out;
}

}  // namespace vs
