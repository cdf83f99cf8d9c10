// The two grey door panels of the play area: sliding apart before play,
// sliding shut over the still moving rocks, shots and ship after it.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "display/graphics.h"
#include "display/numbers.h"
#include "display/services.h"
#include "display/text.h"
#include "display/turtle.h"
#include "frame/procedures.h"

namespace vs {

namespace {

void setPlayViewport(DisplayState& d) {
  setViewport(d, 15, 25, 635, 465, std::nullopt, 9);
}

void drawShip(Context& ctx) {
  WorldState& w = ctx.world;
  setPixel(ctx.display, w.shipX, w.shipY, 0);
  drawTurnedShape(ctx.display, w.shipAngle, w.shipShape);
}

// Opening: the ship turns one degree and rises one unit per frame.
void turnAndRaiseShip(Context& ctx) {
  WorldState& w = ctx.world;
  fillBox(ctx.display, w.shipX - 16, w.shipY - 16, w.shipX + 16, w.shipY + 16, 0);
  w.shipAngle = add16(w.shipAngle, 1);
  if (w.shipAngle > 360) w.shipAngle = 1;
  w.shipY = sub16(w.shipY, 1);
  drawShip(ctx);
}

// Closing: the rocks drift and spin on, without wrapping.
void driftRocks(Context& ctx) {
  DisplayState& d = ctx.display;
  WorldState& w = ctx.world;
  const int16_t count = w.rockCount;
  for (int i = 1; i <= count; ++i) {
    if (w.rockState[i] == "false") continue;
    fillBox(d, w.rockX[i] - 30, w.rockY[i] - 30, w.rockX[i] + 30, w.rockY[i] + 30, 0);
    w.rockX[i] = add16(w.rockX[i], w.rockVelX[i]);
    w.rockY[i] = add16(w.rockY[i], w.rockVelY[i]);
    w.rockSpin[i] = add16(w.rockSpin[i], std::abs(w.rockVelX[i] + 2 * w.rockVelY[i]));
    if (w.rockSpin[i] > 360) w.rockSpin[i] = 1;
    setPixel(d, w.rockX[i], w.rockY[i], 0);
    drawTurtle(d, w.rockState[i]);
    drawTurnedShape(d, w.rockSpin[i], w.rockShape);
  }
}

// Closing: the ship drifts and keeps turning at its last rate, unclamped.
void driftShip(Context& ctx) {
  WorldState& w = ctx.world;
  fillBox(ctx.display, w.shipX - 16, w.shipY - 16, w.shipX + 16, w.shipY + 16, 0);
  w.shipAngle = toInt16(static_cast<Real>(w.shipAngle) + w.turnRate);
  if (w.shipAngle < 0) w.shipAngle = 359;
  if (w.shipAngle > 360) w.shipAngle = 1;
  w.shipX = toInt16(static_cast<Real>(w.shipX) - w.shipVelX);
  w.shipY = toInt16(static_cast<Real>(w.shipY) - w.shipVelY);
  w.shipVelX = toSingle(static_cast<Real>(w.shipVelX) / 1.01f);
  w.shipVelY = toSingle(static_cast<Real>(w.shipVelY) / 1.01f);
  if (w.shipX > 730) w.shipX = 110;
  if (w.shipY > 570) w.shipY = 120;
  if (w.shipX < 110) w.shipX = 730;
  if (w.shipY < 120) w.shipY = 570;
  drawShip(ctx);
}

}  // namespace

void runDoors(Context& ctx, std::string_view mode) {
  DisplayState& d = ctx.display;
  const char* observedMode = mode == "open" ? "open" : "close";
  int16_t leftEdge = 10, rightEdge = 640;
  if (mode == "open") leftEdge = rightEdge = 320;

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
