// The closing screen: thanks, the points won in glowing fire colours, and the
// wait for Enter that ends the program.
#include <string>

#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "machine/text.h"
#include "sequences/fire_effects.h"
#include "sequences/sequences.h"

namespace vs {

void showGameOver(Context& ctx) {
  DisplayState& d = ctx.display;
  WorldState& w = ctx.world;

  setScreenMode(d, 13);
  setTextColour(d, 4);
  setFireRamp(d);
  locateText(d, 9, 6);
  printText(d, " Thanx for playing Voidskimmer ", true);

  // The surviving pilot's line is centred on 41 columns, the fallen one's on
  // 40, halves to even.
  std::string result;
  int16_t column = 0;
  if (w.shipStatus != kShipDestroyed) {
    result = "You got" + numberText(w.score) + " points!";
    column = toInt16((41 - static_cast<Real>(result.size())) / 2.0L);
  } else {
    result = "You died with" + numberText(w.score) + " points!";
    column = toInt16((40 - static_cast<Real>(result.size())) / 2.0L);
  }
  locateText(d, 11, column);
  printText(d, result, true);

  recolourLitPixels(ctx, 30, 63, 290, 93);

  for (;;) {
    w.keyPressed = pollKey(ctx);
    if (w.keyPressed == "\r") break;  // kept: only Enter, after Esc as after the doors
    waitForKeyInQueue(ctx);
  }
  throw ProgramExit{0, EndReason::kGameOver};
}

}  // namespace vs
