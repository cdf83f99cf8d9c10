// The screen model: mode, palette, frame buffer, viewport, logical window,
// cursors, turtle state and text state. One instance per run.
#pragma once

#include <array>
#include <cstdint>

namespace vs {

struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  bool operator==(const Rgb6&) const = default;
};

// A 6-bit palette component widened to 8 bits (0 stays 0, 63 becomes 255), as
// every picture of the screen shows it.
constexpr uint8_t widenComponent(uint8_t c) {
  return static_cast<uint8_t>(c * 4 + c / 16);
}

struct TextCell {
  uint8_t ch = ' ';
  uint8_t colour = 7;
};

struct PixelRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive corners, x1 <= x2, y1 <= y2
};

struct LogicalWindow {
  bool active = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // sorted corners
  double xScale = 1, yScale = 1;          // (width - 1) / (x2 - x1), (height - 1) / (y2 - y1)
};

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;
constexpr int kTextModeColumns = 80;
constexpr int kTextModeRows = 25;

struct DisplayState {
  int mode = 0;               // 0 text, 12 640x480x16, 13 320x200x256
  int width = 0, height = 0;  // pixels; 0 in mode 0
  std::array<Rgb6, 256> palette{};
  std::array<uint8_t, kMaxWidth * kMaxHeight> frameBuffer{};  // row-major, width * height used
  std::array<TextCell, kTextModeColumns * kTextModeRows> textGrid{};  // mode 0 only
  PixelRect viewport{};
  bool viewportSet = false;  // a setViewport is in force (clearScreen clears only the viewport)
  LogicalWindow logicalWindow{};

  int16_t pixelCursorX = 0, pixelCursorY = 0;
  float logicalCursorX = 0, logicalCursorY = 0;

  // Turtle state.
  int turtleScale = 0;  // 0: not set (draws like 4)
  int turtleAngle = 0;
  bool turtleRotating = false;  // false: factors all zero, no rotation
  float turtleCos = 0, turtleM1 = 0, turtleM2 = 0;
  int turtleFractionX = 128, turtleFractionY = 128;
  int turtleColour = 0;

  // Text state.
  int textRow = 1, textColumn = 1;
  int textColour = 7;
  int textColumns = 80;  // columns of the current mode's text grid
  int textRows = 25;     // rows of the current mode's text grid

  uint8_t* row(int y) { return frameBuffer.data() + y * width; }
  const uint8_t* row(int y) const { return frameBuffer.data() + y * width; }
};

// Aspect of circles and turtle rotation in the current mode.
double circleAspect(const DisplayState& d);

}  // namespace vs
