// The cursors and single pixels (point mapping, pixel reads and direct
// frame-buffer stores are inline in graphics.h).
#include <cmath>
#include <cstdint>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/numbers.h"

namespace vs {

PixelPoint moveCursorsTo(DisplayState& d, double x, double y) {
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

}  // namespace vs
