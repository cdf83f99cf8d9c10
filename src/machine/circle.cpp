// Circle outlines.
#include <cmath>
#include <cstdint>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/numbers.h"

namespace vs {

void drawCircle(DisplayState& d, double cx, double cy, double radius, int colour) {
  if (d.mode == 0 || radius < 0) raiseError(kErrorIllegalCall);
  const LogicalWindow& w = d.logicalWindow;
  // Only the horizontal scale of the logical window applies to the radius; yScale plays no part.
  const Real scaled = w.active ? static_cast<Real>(radius) * static_cast<Real>(w.xScale)
                               : static_cast<Real>(radius);
  const Real rounded = nearestInteger(scaled);
  // Written negated so that a NaN radius, which passes the test for negatives, raises too; 32767.5
  // rounds to 32768 and overflows.
  if (!(rounded < 32768)) raiseError(kErrorOverflow);
  const int r = static_cast<int>(wholeToInt64(rounded));

  const PixelPoint c = moveCursorsTo(d, cx, cy);
  d.turtleColour = colour;
  const uint8_t stored = storedColour(d, colour);

  // Vertical offsets are squeezed by the mode's aspect (1 in the 640x480
  // mode, where they stay whole).
  const double aspect = circleAspect(d);
  const auto vertical = [aspect](int offset) {
    return aspect == 1.0 ? offset : static_cast<int>(std::nearbyint(offset * aspect));
  };

  // Midpoint walk over one eighth of the circle, where the sign of e decides whether x shrinks.
  // Radius 3 visits (3,0), (3,1), (2,2), with e going -2, 1, 2.
  int x = r, y = 0, e = 1 - r;
  for (;;) {
    const int vx = vertical(x), vy = vertical(y);
    plotClipped(d, c.x + x, c.y + vy, stored);
    plotClipped(d, c.x - x, c.y + vy, stored);
    plotClipped(d, c.x + x, c.y - vy, stored);
    plotClipped(d, c.x - x, c.y - vy, stored);
    plotClipped(d, c.x + y, c.y + vx, stored);
    plotClipped(d, c.x - y, c.y + vx, stored);
    plotClipped(d, c.x + y, c.y - vx, stored);
    plotClipped(d, c.x - y, c.y - vx, stored);
    // Tested after plotting, so radius 0 still draws its centre and the walk's last point is kept.
    if (y >= x) break;
    if (e < 0) {
      e += 2 * y + 3;
    } else {
      e += 2 * (y - x) + 5;
      --x;
    }
    ++y;
  }
}

}  // namespace vs
