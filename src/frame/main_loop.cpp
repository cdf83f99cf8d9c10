// The frame loop of play: stars, the rock and ship outlines with their erase
// squares, the play procedures in their fixed order, the ship's motion and
// the wait for the clock.
#include "display/graphics.h"
#include "display/keyboard.h"
#include "display/observer.h"
#include "display/services.h"
#include "display/turtle.h"
#include "frame/numbers.h"
#include "frame/procedures.h"

namespace vs {

namespace {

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
    if (state != "false") {
      setPixel(d, w.rockX[i], w.rockY[i], 0);
      drawTurtle(d, state);  // "s4" or "s3": the rock's scale
      drawTurnedShape(d, w.rockSpin[i], w.rockShape);
    }
  }
}

}  // namespace

void moveShip(Context& ctx) {
  WorldState& w = ctx.world;

  w.shipAngle = toInt16(static_cast<Real>(w.shipAngle) + w.turnRate);
  if (w.shipAngle < 0) w.shipAngle = 359;
  if (w.shipAngle > 360) w.shipAngle = 1;

  // The position moves against the velocity, before this frame's damping.
  w.shipX = toInt16(static_cast<Real>(w.shipX) - w.shipVelX);
  w.shipY = toInt16(static_cast<Real>(w.shipY) - w.shipVelY);

  const Real damping = 1.01f;
  w.shipVelX = toSingle(w.shipVelX / damping);
  w.shipVelY = toSingle(w.shipVelY / damping);

  if (w.shipVelX > 15) w.shipVelX = 15;
  if (w.shipVelX < -15) w.shipVelX = -15;
  if (w.shipVelY > 15) w.shipVelY = 15;
  if (w.shipVelY < -15) w.shipVelY = -15;

  // Leaving through an edge puts the ship exactly on the opposite bound.
  if (w.shipX > 730) w.shipX = 110;
  if (w.shipY > 570) w.shipY = 120;
  if (w.shipX < 110) w.shipX = 730;
  if (w.shipY < 120) w.shipY = 570;
}

void runFrame(Context& ctx, int16_t& shipPrevX, int16_t& shipPrevY) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  w.keyPressed = pollKey(ctx);

  updateStars(ctx);
  redrawRocks(ctx);

  fillBox(d, shipPrevX - 16, shipPrevY - 16, shipPrevX + 16, shipPrevY + 16, 0);
  if (w.shipStatus != kShipDestroyed) {
    setPixel(d, w.shipX, w.shipY, 0);
    drawTurnedShape(d, w.shipAngle, w.shipShape);
  }

  shipPrevX = w.shipX;
  shipPrevY = w.shipY;
  for (int i = 1; i <= w.rockCount; ++i) {
    w.rockPrevX[i] = w.rockX[i];
    w.rockPrevY[i] = w.rockY[i];
  }

  if (w.shipStatus != kShipDestroyed) {
    handleKeys(ctx);
    drawStatusLine(ctx);
  }
  updateEffects(ctx);
  updateShots(ctx);
  updateRocks(ctx);
  moveShip(ctx);

  if (ctx.observer) ctx.observer->frameEnds(ctx, shipPrevX, shipPrevY);
}

void runMainLoop(Context& ctx) {
  // Where the ship was last drawn; the first frame's erase square lies off
  // the logical window.
  int16_t shipPrevX = 0, shipPrevY = 0;

  for (;;) {
    const float frameDeadline = toSingle(static_cast<Real>(clockSeconds(ctx)) + 0.004f);
    runFrame(ctx, shipPrevX, shipPrevY);
    waitForClock(ctx, frameDeadline);
  }
}

}  // namespace vs
