// The two grey door panels of the play area: sliding apart before play,
// sliding shut over the still moving rocks, shots and ship after it.
#include <optional>
#include <string_view>

#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "machine/text.h"
#include "play/play.h"
#include "sequences/sequences.h"

namespace vs {

namespace {

// Opening: the ship turns one degree and rises one unit per frame.
void turnAndRaiseShip(Context& ctx) {
  WorldState& w = ctx.world;
  eraseShipSquare(ctx.display, w.shipX, w.shipY);
  w.shipAngle = add16(w.shipAngle, 1);
  if (w.shipAngle > 360) w.shipAngle = 1;
  w.shipY = sub16(w.shipY, 1);
  drawShip(ctx);
}

// Closing: the rocks drift and spin on, without wrapping; each is erased at
// the large size whatever its own.
void driftRocks(Context& ctx) {
  WorldState& w = ctx.world;
  const int16_t count = w.rockCount;
  for (int i = 1; i <= count; ++i) {
    if (w.rockState[i] == "false") continue;
    fillBox(ctx.display, w.rockX[i] - 30, w.rockY[i] - 30, w.rockX[i] + 30, w.rockY[i] + 30, 0);
    moveRock(w, i, RockWrap::off);
    drawRock(ctx, i);
  }
}

// Closing: the ship drifts and keeps turning at its last rate, unclamped.
void driftShip(Context& ctx) {
  eraseShipSquare(ctx.display, ctx.world.shipX, ctx.world.shipY);
  moveShip(ctx, SpeedClamp::off);
  drawShip(ctx);
}

}  // namespace

void runDoors(Context& ctx, std::string_view mode) {
  DisplayState& d = ctx.display;
  const char* observedMode = mode == "open" ? "open" : "close";
  int16_t leftEdge = 10, rightEdge = 640;
  if (mode == "open") leftEdge = rightEdge = 320;

  // kept: no key is read while the doors move; a key pressed meanwhile
  // waits in the queue, so Esc during the opening ends the game only in the
  // first frame of play.
  for (;;) {
    if (mode == "open") {
      if (rightEdge > 635) break;
      rightEdge = add16(rightEdge, 4);
      if (leftEdge > 17) leftEdge = sub16(leftEdge, 4);
    } else {
      rightEdge = sub16(rightEdge, 4);
      if (rightEdge < 320) showGameOver(ctx);
      if (leftEdge < 320) leftEdge = add16(leftEdge, 4);
    }
    setViewport(d, leftEdge, 25, rightEdge, 465, std::nullopt, std::nullopt);
    const float frameDeadline = toSingle(static_cast<Real>(clockSeconds(ctx)) + 0.004f);
    updateStars(ctx);

    if (mode == "open") {
      turnAndRaiseShip(ctx);
    } else if (mode == "close") {
      driftRocks(ctx);
      updateShots(ctx);
      if (ctx.world.shipStatus != kShipDestroyed) driftShip(ctx);
    }

    setPlayViewport(d);
    if (mode == "open") {
      fillBox(d, leftEdge + 100, 125, leftEdge + 104, 566, 0);
      fillBox(d, rightEdge + 99, 125, rightEdge + 95, 566, 0);
    } else {
      fillBox(d, 100, 125, leftEdge + 104, 566, 8);
      fillBox(d, 740, 125, rightEdge + 95, 566, 8);
    }

    if (ctx.observer) ctx.observer->doorsFrameEnds(ctx, observedMode, leftEdge, rightEdge);
    waitForClock(ctx, frameDeadline);
  }

  locateText(d, 1, 3);
  setTextColour(d, 9);
  printText(d, "Energy", true);
  setPlayViewport(d);
}

}  // namespace vs
