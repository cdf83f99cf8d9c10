// Shots: each live shot flies straight out from its origin, glows, and ends
// when it has flown too far or left the wide frame around the play area.
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "play/play.h"

namespace vs {

namespace {

void drawShot(DisplayState& d, int16_t x, int16_t y, int core, int inner, int outer) {
  setPixel(d, x, y, core);
  drawCircle(d, x, y, 1.0, inner);
  drawCircle(d, x, y, 2.0, outer);
}

}  // namespace

void updateShots(Context& ctx) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  for (int s = 1; s <= 10; ++s) {
    if (w.shotActive[s] != "true") continue;
    drawShot(d, w.shotX[s], w.shotY[s], 0, 0, 0);

    // The position uses the range from before this frame's growth.
    const Real range = w.shotRange[s];
    w.shotX[s] = toInt16(w.shotOriginX[s] + range * w.cosTable[w.shotAngle[s]]);
    w.shotY[s] = toInt16(w.shotOriginY[s] + range * w.sinTable[w.shotAngle[s]]);
    w.shotRange[s] = add16(w.shotRange[s], w.shotSpeed[s] + 10);

    if (w.shotX[s] > 830 || w.shotX[s] < 20 || w.shotY[s] > 670 || w.shotY[s] < 20 ||
        w.shotRange[s] > 300) {
      w.shotActive[s] = "false";
      w.shotRange[s] = 80;
      w.shotsInFlight = sub16(w.shotsInFlight, 1);
      // kept: the loop stops here; the later slots are neither erased, moved
      // nor drawn in this frame and catch up in the next.
      return;
    }
    drawShot(d, w.shotX[s], w.shotY[s], 14, 4, 11);
  }
}

}  // namespace vs
