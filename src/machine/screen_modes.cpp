// Screen modes, palette entries, the viewport and the logical window.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"

namespace vs {

namespace {

void requireGraphicsMode(const DisplayState& d) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
}

// The logical cursor follows the pixel cursor back through the window.
void deriveLogicalCursor(DisplayState& d) {
  const LogicalWindow& w = d.logicalWindow;
  if (w.active) {
    // Undoes the window's scaling: the pixel offset from the screen's left or top edge, divided by
    // pixels per logical unit, is added to the window's lower bound.
    d.logicalCursorX = static_cast<float>(w.x1 + d.pixelCursorX / w.xScale);
    d.logicalCursorY = static_cast<float>(w.y1 + d.pixelCursorY / w.yScale);
  } else {
    d.logicalCursorX = d.pixelCursorX;
    d.logicalCursorY = d.pixelCursorY;
  }
}

// Works from the screen's size, so mode 13 gives (160, 100) and mode 0 gives (0, 0). The logical
// window must already be in its final state, since the logical cursor is derived through it.
void centreCursors(DisplayState& d) {
  d.pixelCursorX = static_cast<int16_t>(d.width / 2);
  d.pixelCursorY = static_cast<int16_t>(d.height / 2);
  deriveLogicalCursor(d);
}

// Corners are inclusive. The max keeps mode 0, whose width and height are 0, from yielding a
// corner of -1.
PixelRect wholeScreen(const DisplayState& d) {
  return {0, 0, std::max(d.width - 1, 0), std::max(d.height - 1, 0)};
}

// Fills both edges inclusively and clips nothing, so the rectangle must already lie on the screen.
void fillPixelRect(DisplayState& d, const PixelRect& r, uint8_t colour) {
  for (int y = r.y1; y <= r.y2; ++y) std::fill(d.row(y) + r.x1, d.row(y) + r.x2 + 1, colour);
}

// Text colours run to 31 in mode 0; the mask keeps the low four bits, so blanking under colour 23
// stores 7.
void blankTextGrid(DisplayState& d) {
  std::fill(d.textGrid.begin(), d.textGrid.end(),
            TextCell{' ', static_cast<uint8_t>(d.textColour & 15)});
}

}  // namespace

double circleAspect(const DisplayState& d) {
  return d.mode == 13 ? 213.0 / 256.0 : 1.0;
}

// Scale 0 makes moves skip scaling altogether, and 128 is half a pixel in the 1/256 units of the
// carried fractions. The turtle's colour is left alone.
void resetTurtle(DisplayState& d) {
  d.turtleScale = 0;
  d.turtleAngle = 0;
  d.turtleRotating = false;
  d.turtleCos = d.turtleM1 = d.turtleM2 = 0;
  d.turtleFractionX = d.turtleFractionY = 128;
}

void setScreenMode(DisplayState& d, int mode) {
  if (mode != 0 && mode != 12 && mode != 13) raiseError(kErrorIllegalCall);
  // Asking for the current mode changes nothing: picture, palette, viewport and cursors all
  // survive.
  if (mode == d.mode) return;

  d.mode = mode;
  switch (mode) {
    case 12:
      d.width = 640, d.height = 480;
      d.textColumns = 80, d.textRows = 30;
      d.textColour = 15;
      break;
    case 13:
      d.width = 320, d.height = 200;
      d.textColumns = 40, d.textRows = 25;
      d.textColour = 15;
      break;
    default:
      d.width = 0, d.height = 0;
      d.textColumns = kTextModeColumns, d.textRows = kTextModeRows;
      d.textColour = 7;
      break;
  }

  std::fill(d.frameBuffer.begin(), d.frameBuffer.end(), uint8_t{0});
  blankTextGrid(d);
  if (mode == 13) {
    d.palette = kDefaultPalette256;
  } else {
    // Overwrites only as many entries as the 16-colour table holds; later ones keep their former
    // values.
    std::copy(kDefaultPalette16.begin(), kDefaultPalette16.end(), d.palette.begin());
  }

  d.viewport = wholeScreen(d);
  d.viewportSet = false;
  // Must be cleared before the cursors are centred, or the logical cursor would be computed
  // through the old mode's window.
  d.logicalWindow = LogicalWindow{};
  centreCursors(d);
  resetTurtle(d);
  d.turtleColour = d.textColour;
  d.textRow = 1;
  d.textColumn = 1;
}

void clearScreen(DisplayState& d) {
  if (d.mode == 0) {
    blankTextGrid(d);
  } else if (d.viewportSet) {
    // With a viewport set, only its area is cleared and the text cursor stays where it was.
    fillPixelRect(d, d.viewport, 0);
    return;
  } else {
    fillPixelRect(d, wholeScreen(d), 0);
  }
  d.textRow = 1;
  d.textColumn = 1;
}

void setPaletteEntry(DisplayState& d, int attribute, int32_t colourValue) {
  const int lastAttribute = d.mode == 13 ? 255 : 15;
  if (attribute < 0 || attribute > lastAttribute) raiseError(kErrorIllegalCall);
  // -1 leaves the entry as it is, but the attribute has been checked by then and can still raise
  // the error.
  if (colourValue == -1) return;
  const auto value = static_cast<uint32_t>(colourValue);
  const uint32_t red = value & 0xFF;
  const uint32_t green = (value >> 8) & 0xFF;
  const uint32_t blue = (value >> 16) & 0xFF;
  // One byte per component, red lowest, each 0 to 63: 8255 is 63 + 32 * 256, so red 63, green 32,
  // blue 0. Negative values fail here through their top byte.
  if ((value >> 24) != 0 || red > 63 || green > 63 || blue > 63) raiseError(kErrorIllegalCall);
  d.palette[static_cast<size_t>(attribute)] = {
      static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
}

// Out-of-range arguments wrap instead of raising an error: index 256 writes entry 0, and a red of
// 64 becomes 0.
void writeDacEntry(DisplayState& d, int index, int red, int green, int blue) {
  d.palette[static_cast<size_t>(index & 255)] = {static_cast<uint8_t>(red & 63),
                                                 static_cast<uint8_t>(green & 63),
                                                 static_cast<uint8_t>(blue & 63)};
}

void setViewport(DisplayState& d, int x1, int y1, int x2, int y2, std::optional<int> fillColour,
                 std::optional<int> borderColour) {
  requireGraphicsMode(d);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The corners are sorted by now, so testing the low ends against 0 and the high ends against the
  // size is enough. A viewport must span at least two pixels each way.
  if (x1 == x2 || y1 == y2 || x1 < 0 || y1 < 0 || x2 >= d.width || y2 >= d.height) {
    raiseError(kErrorIllegalCall);
  }
  const PixelRect area{x1, y1, x2, y2};
  if (fillColour) fillPixelRect(d, area, storedColour(d, *fillColour));
  if (borderColour) {
    // The border lies one pixel outside the new viewport, clipped to the
    // screen only.
    d.viewport = wholeScreen(d);
    const int c = *borderColour;
    const int left = x1 - 1, top = y1 - 1, right = x2 + 1, bottom = y2 + 1;
    drawPixelLine(d, left, bottom, right, bottom, c);
    drawPixelLine(d, left, top, right, top, c);
    drawPixelLine(d, right, bottom, right, top, c);
    drawPixelLine(d, left, bottom, left, top, c);
  }
  // Set only after the border is drawn, because that step widens the viewport to the whole screen.
  d.viewport = area;
  d.viewportSet = true;
  centreCursors(d);
  resetTurtle(d);
}

// Touches no pixels and keeps the logical window.
void resetViewport(DisplayState& d) {
  requireGraphicsMode(d);
  d.viewport = wholeScreen(d);
  d.viewportSet = false;
  centreCursors(d);
  resetTurtle(d);
}

void setLogicalWindow(DisplayState& d, double x1, double y1, double x2, double y2) {
  requireGraphicsMode(d);
  // Equal bounds would make the scales below divide by zero.
  if (x1 == x2 || y1 == y2) raiseError(kErrorIllegalCall);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  LogicalWindow& w = d.logicalWindow;
  w.active = true;
  w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2;
  // The window's bounds land on the first and last pixel: in mode 13, x from 0 to 319 gives scale
  // 1, and from -1 to 1 gives 159.5. The pixel cursor stays put and its logical position is worked
  // out anew.
  w.xScale = (d.width - 1) / (x2 - x1);
  w.yScale = (d.height - 1) / (y2 - y1);
  deriveLogicalCursor(d);
}

}  // namespace vs
