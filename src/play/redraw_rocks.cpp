// The rocks' outlines in the frame loop of play, with their erase squares.
#include "machine/graphics.h"
#include "machine/turtle.h"
#include "play/play.h"

namespace vs {

void drawRock(Context& ctx, int slot) {
  const WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  setPixel(d, w.rockX[slot], w.rockY[slot], 0);  // places the turtle
  drawTurtle(d, w.rockState[slot]);              // "s4" or "s3": the rock's scale
  drawTurnedShape(d, w.rockSpin[slot], w.rockShape);
}

// Erases each rock slot where it was last drawn and draws it where it is now;
// slot by slot, so a later slot's square can cut into an earlier rock.
void redrawRocks(Context& ctx) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  const int count = w.rockCount;
  for (int i = 1; i <= count; ++i) {
    const std::string& state = w.rockState[i];
    int half = 0;
    if (state == "s4") {
      half = 30;
    } else if (state == "s3") {
      half = 20;
    }
    if (half != 0) {
      fillBox(d, w.rockPrevX[i] - half, w.rockPrevY[i] - half, w.rockPrevX[i] + half,
              w.rockPrevY[i] + half, 0);
    }
    if (state != "false") drawRock(ctx, i);
  }
}

}  // namespace vs
