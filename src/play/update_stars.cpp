// The starfield: seventy stars stream leftward and re-enter on the right.
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "play/play.h"

namespace vs {

void updateStars(Context& ctx) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  for (int i = 1; i <= 70; ++i) {
    // A star is a pixel and a circle of a quarter of its speed; the erase
    // repeats the drawing in colour 0.
    const double radius = w.starSpeed[i] / 4.0;
    setPixel(d, w.starX[i], w.starY[i], 0);
    drawCircle(d, w.starX[i], w.starY[i], radius, 0);

    w.starX[i] = sub16(w.starX[i], w.starSpeed[i]);
    if (w.starX[i] < 1) {
      w.starX[i] = 740;
      w.starY[i] = toInt16(static_cast<Real>(randomUnit(ctx)) * 478 + 101);
    }

    setPixel(d, w.starX[i], w.starY[i], w.starColour[i]);
    drawCircle(d, w.starX[i], w.starY[i], radius, w.starColour[i]);
  }
}

}  // namespace vs
