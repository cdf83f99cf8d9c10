/*
 * Loads the fire palette and scatters random colours over lit pixels, for screens that draw their
 * text first.
 */
#include "sequences/fire_effects.h"

#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"

namespace vs {

void setFireRamp(DisplayState& d) {
  int green = 0;
  for (int j = 1; j <= 63; ++j) {
    // Green stays 0 through j = 40, then reaches 23 at j = 63.
    if (j > 40) ++green;
    writeDacEntry(d, j + 63, j, green, 0);
  }
}

void recolourLitPixels(Context& ctx, int x1, int y1, int x2, int y2) {
  DisplayState& d = ctx.display;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (getPixel(d, x, y) > 0) {
        const Real colour = static_cast<Real>(randomUnit(ctx)) * 20 + 105;
        setPixel(d, x, y, toInt16(colour));
      }
    }
  }
}

}  // namespace vs
