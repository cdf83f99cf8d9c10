// Any turtle text, from any turtle, cursor and viewport state, in each mode:
// the text draws, or stops with error 5 (a command it cannot accept), 6 (a
// move beyond the 16-bit cursor) or 7 (a flood fill that ran out of queue).
// Nothing outside the viewport changes, and the turtle state stays in range.
//
// Input: mode, flags, viewport corners, cursor, scale, angle, fractions,
// colour, background seed, then the text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/turtle.h"

namespace {

using vs::fuzz::require;

// Colours of the screen before the text: cleared, or a noise read from a
// point given by the seed: all colours of the mode, or colour 9 on 30% of
// the pixels (one region of many runs: the flood fill runs out of queue) or
// on 45% (many small pockets), 0 elsewhere.
void paintBackground(vs::DisplayState& d, int kind, uint32_t seed) {
  constexpr size_t kScreen = vs::kMaxWidth * vs::kMaxHeight;
  static const auto noises = [] {
    std::array<std::vector<uint8_t>, 4> n;  // 16 colours, 256 colours, 30% and 45% of colour 9
    for (auto& v : n) v.resize(2 * kScreen);
    uint32_t r = 1;
    for (size_t i = 0; i < 2 * kScreen; ++i) {
      r = r * 1664525u + 1013904223u;
      n[0][i] = static_cast<uint8_t>(r >> 28);
      n[1][i] = static_cast<uint8_t>(r >> 24);
      n[2][i] = (r >> 16) % 100 < 30 ? 9 : 0;
      n[3][i] = (r >> 16) % 100 < 45 ? 9 : 0;
    }
    return n;
  }();
  const size_t used = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  if (kind == 0) {
    std::fill(d.frameBuffer.begin(), d.frameBuffer.begin() + static_cast<ptrdiff_t>(used), 0);
    return;
  }
  const std::vector<uint8_t>& noise = kind >= 2 ? noises[kind] : noises[d.mode == 12 ? 0 : 1];
  const auto from = noise.begin() + static_cast<ptrdiff_t>(seed % kScreen);
  std::copy(from, from + static_cast<ptrdiff_t>(used), d.frameBuffer.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vs::fuzz::Input in(data, size);
  static vs::DisplayState d;  // one screen, set up afresh for each input
  static std::vector<uint8_t> before;

  const int mode = std::array{0, 12, 13}[in.byte() % 3];
  const uint8_t flags = in.byte();
  const uint16_t vx1 = in.uint16(), vy1 = in.uint16(), vx2 = in.uint16(), vy2 = in.uint16();
  const int16_t cursorX = in.int16(), cursorY = in.int16();
  const uint8_t scale = in.byte();
  const int angle = in.uint16() % 721 - 360;
  const uint8_t fractionX = in.byte(), fractionY = in.byte();
  const int16_t colour = in.int16();
  const uint32_t seed = static_cast<uint32_t>(in.uint16()) << 16 | in.uint16();
  const std::string_view text = in.rest();

  vs::setScreenMode(d, 13);  // every mode starts from the same state
  vs::setScreenMode(d, 12);
  vs::setScreenMode(d, mode);
  if (mode != 0) {
    if (flags & 1) vs::setLogicalWindow(d, 100, 100, 740, 580);
    if (flags & 2) {
      int x1 = vx1 % d.width, x2 = vx2 % d.width, y1 = vy1 % d.height, y2 = vy2 % d.height;
      if (x1 == x2) x2 = (x1 + 1) % d.width;
      if (y1 == y2) y2 = (y1 + 1) % d.height;
      vs::setViewport(d, x1, y1, x2, y2, std::nullopt, std::nullopt);
    }
    paintBackground(d, (flags >> 2) % 4, seed);
    const std::string angleText = "TA" + std::to_string(angle);
    vs::drawTurtle(d, angleText);  // an angle in -360..360 is always accepted
    require(d.turtleAngle == (angle < 0 ? angle + 360 : angle),
            "TA sets the angle, negative plus 360");
    if (flags & 32) d.turtleScale = scale;
  }
  d.pixelCursorX = cursorX;
  d.pixelCursorY = cursorY;
  d.turtleFractionX = fractionX;
  d.turtleFractionY = fractionY;
  d.turtleColour = colour;

  before.assign(d.frameBuffer.begin(), d.frameBuffer.end());
  const float logicalX = d.logicalCursorX, logicalY = d.logicalCursorY;
  const vs::PixelRect viewport = d.viewport;

  try {
    vs::drawTurtle(d, text);
  } catch (const vs::GameError& e) {
    require(e.code == vs::kErrorIllegalCall || e.code == vs::kErrorOverflow ||
                e.code == vs::kErrorOutOfMemory,
            "the turtle raises only errors 5, 6 and 7");
    require(mode != 0 || e.code == vs::kErrorIllegalCall, "in text mode the turtle raises error 5");
  }

  if (mode == 0) {
    require(std::equal(before.begin(), before.end(), d.frameBuffer.begin()),
            "text mode draws nothing");
    return 0;
  }
  const vs::PixelRect& v = viewport;
  auto unchanged = [&](size_t from, size_t to) {
    if (std::equal(before.begin() + static_cast<ptrdiff_t>(from),
                   before.begin() + static_cast<ptrdiff_t>(to),
                   d.frameBuffer.begin() + static_cast<ptrdiff_t>(from))) {
      return;
    }
    std::fprintf(stderr, "pixels %zu..%zu changed (screen %dx%d, viewport %d,%d-%d,%d)\n", from,
                 to - 1, d.width, d.height, v.x1, v.y1, v.x2, v.y2);
    vs::fuzz::broken("the turtle draws only inside the viewport");
  };
  const auto width = static_cast<size_t>(d.width);
  for (int y = 0; y < d.height; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    if (y < v.y1 || y > v.y2) {
      unchanged(row, row + width);
      continue;
    }
    unchanged(row, row + static_cast<size_t>(v.x1));
    unchanged(row + static_cast<size_t>(v.x2) + 1, row + width);
  }
  unchanged(width * static_cast<size_t>(d.height), d.frameBuffer.size());
  require(vs::fuzz::allAtMost(d.frameBuffer.data(),
                              d.frameBuffer.data() + width * static_cast<size_t>(d.height),
                              mode == 12 ? 15 : 255),
          "mode 12 holds colours 0..15 only");
  require(d.viewport.x1 == viewport.x1 && d.viewport.y1 == viewport.y1 &&
              d.viewport.x2 == viewport.x2 && d.viewport.y2 == viewport.y2,
          "the turtle leaves the viewport alone");
  require(d.logicalCursorX == logicalX && d.logicalCursorY == logicalY,
          "the turtle leaves the logical cursor alone");
  require(d.turtleFractionX >= 0 && d.turtleFractionX < 256 && d.turtleFractionY >= 0 &&
              d.turtleFractionY < 256,
          "the turtle's fractions stay within 0..255");
  require(d.turtleScale >= 0 && d.turtleScale <= 255, "the turtle's scale stays within 0..255");
  require(d.turtleAngle >= 0 && d.turtleAngle <= 360, "the turtle's angle stays within 0..360");
  return 0;
}
