// The ship: its motion at the end of a frame of play (heading, position,
// damping, the speed clamp and the wrap-around), its outline and the square
// that erases it.
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/turtle.h"
#include "play/play.h"

namespace vs {

void moveShip(Context& ctx, SpeedClamp clamp) {
  WorldState& w = ctx.world;

  // kept: the turn rate is never decayed here, so one press turns the ship
  // in every frame until another key changes it.
  w.shipAngle = toInt16(static_cast<Real>(w.shipAngle) + w.turnRate);
  // kept: 0 and 360 are both headings; below 0 becomes 359 and above 360
  // becomes 1, whatever the overshoot (355 + 8 gives 1, 3 - 8 gives 359).
  if (w.shipAngle < 0) w.shipAngle = 359;
  if (w.shipAngle > 360) w.shipAngle = 1;

  // The position moves against the velocity, before this frame's damping.
  w.shipX = toInt16(static_cast<Real>(w.shipX) - w.shipVelX);
  w.shipY = toInt16(static_cast<Real>(w.shipY) - w.shipVelY);

  const Real damping = 1.01f;
  w.shipVelX = toSingle(w.shipVelX / damping);
  w.shipVelY = toSingle(w.shipVelY / damping);

  if (clamp == SpeedClamp::on) {
    if (w.shipVelX > 15) w.shipVelX = 15;
    if (w.shipVelX < -15) w.shipVelX = -15;
    if (w.shipVelY > 15) w.shipVelY = 15;
    if (w.shipVelY < -15) w.shipVelY = -15;
  }

  // kept: leaving through an edge puts the ship exactly on the opposite
  // bound, whatever the overshoot; the bounds are y 120..570, not symmetric.
  if (w.shipX > 730) w.shipX = 110;
  if (w.shipY > 570) w.shipY = 120;
  if (w.shipX < 110) w.shipX = 730;
  if (w.shipY < 120) w.shipY = 570;
}

void drawShip(Context& ctx) {
  const WorldState& w = ctx.world;
  setPixel(ctx.display, w.shipX, w.shipY, 0);  // places the turtle
  drawTurnedShape(ctx.display, w.shipAngle, w.shipShape);
}

void eraseShipSquare(DisplayState& d, int16_t x, int16_t y) {
  fillBox(d, x - 16, y - 16, x + 16, y + 16, 0);
}

}  // namespace vs
