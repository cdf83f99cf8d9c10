// Screen modes, palette, viewport, logical window and the drawing primitives.
// All point arguments are logical while a window is in force, pixels
// otherwise. Primitives never allocate and never present.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/numbers.h"

namespace vs {

// Capacity of the flood fill's queue of pending runs; exhausting it raises
// error 7.
constexpr int kFillQueueCapacity = 4096;

// The default palettes setScreenMode loads: the 16-colour set (entries 0..15
// of modes 0 and 12) and the full 256-colour set of mode 13.
extern const std::array<Rgb6, 16> kDefaultPalette16;
extern const std::array<Rgb6, 256> kDefaultPalette256;

void setScreenMode(DisplayState& d, int mode);
void clearScreen(DisplayState& d);
void setPaletteEntry(DisplayState& d, int attribute, int32_t colourValue);
void writeDacEntry(DisplayState& d, int index, int red, int green, int blue);
void setViewport(DisplayState& d, int x1, int y1, int x2, int y2, std::optional<int> fillColour,
                 std::optional<int> borderColour);
void resetViewport(DisplayState& d);
void setLogicalWindow(DisplayState& d, double x1, double y1, double x2, double y2);

void setPixel(DisplayState& d, double x, double y, int colour);
// getPixel, pokeFrameBuffer and mapPoint are defined inline below: the
// title's flame reads two pixels and stores one at each of its 332,000
// positions, and the calls would cost more than the work.
inline int16_t getPixel(DisplayState& d, double x, double y);
void drawLine(DisplayState& d, double x1, double y1, double x2, double y2, int colour);
void drawBox(DisplayState& d, double x1, double y1, double x2, double y2, int colour);
void fillBox(DisplayState& d, double x1, double y1, double x2, double y2, int colour);
void drawCircle(DisplayState& d, double cx, double cy, double radius, int colour);
void paintRegion(DisplayState& d, double x, double y, int paintColour, int borderColour);
void paintRegionRelative(DisplayState& d, double dx, double dy, int paintColour, int borderColour);
inline void pokeFrameBuffer(DisplayState& d, int32_t offset, int value);

// Pixel-level helpers shared by the primitives, the turtle and text.
struct PixelPoint {
  int x, y;
};
// Maps a point to its pixel (through the logical window when one is in force)
// and moves both cursors there; resets the turtle's sub-pixel fraction.
PixelPoint moveCursorsTo(DisplayState& d, double x, double y);
// Maps a point to its pixel without moving anything.
inline PixelPoint mapPoint(const DisplayState& d, double x, double y);
// Draws a line between two pixels, clipped to the viewport.
void drawPixelLine(DisplayState& d, int xa, int ya, int xb, int yb, int colour);
// Flood fill from a pixel (no cursor change).
void floodFillPixels(DisplayState& d, int x, int y, int paintColour, int borderColour);
// Resets scale and angle of the turtle and its fraction.
void resetTurtle(DisplayState& d);

inline bool insideViewport(const DisplayState& d, int x, int y) {
  return x >= d.viewport.x1 && x <= d.viewport.x2 && y >= d.viewport.y1 && y <= d.viewport.y2;
}
// The colour actually stored for a drawing colour in the current mode.
inline uint8_t storedColour(const DisplayState& d, int colour) {
  if (d.mode == 12) return static_cast<uint8_t>(colour > 15 ? 15 : colour & 15);
  return static_cast<uint8_t>(colour & 255);
}
inline void plotClipped(DisplayState& d, int x, int y, uint8_t colour) {
  if (insideViewport(d, x, y)) d.frameBuffer[static_cast<size_t>(y) * d.width + x] = colour;
}

// A pixel coordinate, which must fit in 16 bits.
inline int pixelCoordinate(Real v) {
  const Real n = nearestInteger(v);
  if (!(n >= INT16_MIN && n <= INT16_MAX)) raiseError(kErrorOverflow);
  return static_cast<int>(wholeToInt64(n));
}

inline PixelPoint mapPoint(const DisplayState& d, double x, double y) {
  // Without a window the real goes to its nearest pixel as given; a logical
  // point is first held as a single, then mapped in extended precision.
  const LogicalWindow& w = d.logicalWindow;
  if (!w.active) return {pixelCoordinate(x), pixelCoordinate(y)};
  const Real lx = static_cast<float>(x);
  const Real ly = static_cast<float>(y);
  return {pixelCoordinate((lx - w.x1) * static_cast<Real>(w.xScale)),
          pixelCoordinate((ly - w.y1) * static_cast<Real>(w.yScale))};
}

inline int16_t getPixel(DisplayState& d, double x, double y) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
  const PixelPoint p = mapPoint(d, x, y);
  if (!insideViewport(d, p.x, p.y)) return -1;
  return d.row(p.y)[p.x];
}

inline void pokeFrameBuffer(DisplayState& d, int32_t offset, int value) {
  if (d.mode != 13 || offset < 0 || offset >= 320 * 200) return;
  d.frameBuffer[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 255);
}

}  // namespace vs
