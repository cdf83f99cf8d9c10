// Pictures and texts of the screen, as the headless runner writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/display_state.h"

namespace vs {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;         // colour indices, row-major
  std::array<uint8_t, 768> palette{};  // 256 RGB entries, 8 bits each
  bool operator==(const IndexedImage&) const = default;
};

// The screen as colour indices: the frame buffer in the graphics modes, the
// text grid drawn in the 8x16 glyphs (640x400) in the text mode.
void renderIndexed(const DisplayState& d, IndexedImage& out);

// The 25 lines of the text mode, trailing blanks removed, as UTF-8.
std::string textScreen(const DisplayState& d);

}  // namespace vs
