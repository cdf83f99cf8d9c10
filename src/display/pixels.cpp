// Point mapping, the cursors, single pixels and direct frame-buffer stores.
#include <cmath>
#include <cstdint>

#include "display/display_state.h"
#include "display/errors.h"
#include "display/graphics.h"
#include "frame/numbers.h"

namespace vs {

namespace {

// A pixel coordinate must fit in 16 bits.
int pixelCoordinate(Real v) {
  const Real n = std::nearbyint(v);
  // The test is written as a negated "in range" so that NaN, which fails both comparisons, raises
  // error 6 too. It must come before the cast, since converting an out-of-range real to int is
  // undefined.
  if (!(n >= INT16_MIN && n <= INT16_MAX)) raiseError(kErrorOverflow);
  return static_cast<int>(n);
}

}  // namespace

PixelPoint mapPoint(const DisplayState& d, double x, double y) {
  // The point is held as single-precision reals, as the logical cursor is.
  const Real lx = static_cast<float>(x);
  const Real ly = static_cast<float>(y);
  const LogicalWindow& w = d.logicalWindow;
  if (!w.active) return {pixelCoordinate(lx), pixelCoordinate(ly)};
  // The window's corner is subtracted before scaling, and rounding comes last: with x1 = 100 and a
  // scale of 0.5, x = 107 gives 3.5, which rounds to 4 in the default rounding mode.
  return {pixelCoordinate((lx - w.x1) * static_cast<Real>(w.xScale)),
          pixelCoordinate((ly - w.y1) * static_cast<Real>(w.yScale))};
}

PixelPoint moveCursorsTo(DisplayState& d, double x, double y) {
  // Mapping comes first because it can raise error 6; the cursors then keep their old values.
  const PixelPoint p = mapPoint(d, x, y);
  d.logicalCursorX = static_cast<float>(x);
  d.logicalCursorY = static_cast<float>(y);
  d.pixelCursorX = static_cast<int16_t>(p.x);
  d.pixelCursorY = static_cast<int16_t>(p.y);
  d.turtleFractionX = d.turtleFractionY = 128;
  return p;
}

void setPixel(DisplayState& d, double x, double y, int colour) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
  const PixelPoint p = moveCursorsTo(d, x, y);
  plotClipped(d, p.x, p.y, storedColour(d, colour));
  d.turtleColour = colour;
}

int16_t getPixel(DisplayState& d, double x, double y) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
  // Uses mapPoint, not moveCursorsTo, so reading a pixel leaves both cursors where they were.
  const PixelPoint p = mapPoint(d, x, y);
  if (!insideViewport(d, p.x, p.y)) return -1;
  return d.row(p.y)[p.x];
}

void pokeFrameBuffer(DisplayState& d, int32_t offset, int value) {
  // Offsets outside 0..63999 are dropped without an error.
  if (d.mode != 13 || offset < 0 || offset >= 320 * 200) return;
  d.frameBuffer[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 255);
}

}  // namespace vs
