// The status line above the play area: energy bar, score and bonus; and the
// place where an empty energy destroys the ship.
#include <optional>

#include "machine/graphics.h"
#include "machine/text.h"
#include "play/play.h"

namespace vs {

void drawStatusLine(Context& ctx) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;

  resetViewport(d);
  locateText(d, 1, 3);
  setTextColour(d, 9);
  printText(d, "Energy", true);

  const int barColour = w.energy < 100 ? 11 : 1;
  if (w.energy < 1) {
    w.shipStatus = kShipDestroyed;
    w.endCountdown = 50;
  }
  fillBox(d, 171, 104, 329, 114, 0);
  drawBox(d, 170, 103, 322, 115, 9);
  fillBox(d, 171, 104, w.energy / 2.0 + 171, 114.0, barColour);

  locateText(d, 1, 32);
  printText(d, "Score", false);
  printNumber(d, w.score);

  // kept: the bonus keeps falling after the level is cleared, though it was
  // already added to the score, until the doors stop the status line.
  if (w.shipStatus != kShipDestroyed) w.bonus = static_cast<int16_t>(w.bonus - 16);
  if (w.bonus < 0) w.bonus = 0;
  locateText(d, 1, 48);
  printText(d, "Bonus", false);
  printNumber(d, w.bonus);

  setPlayViewport(d);
}

void setPlayViewport(DisplayState& d) {
  setViewport(d, 15, 25, 635, 465, std::nullopt, 9);
}

}  // namespace vs
