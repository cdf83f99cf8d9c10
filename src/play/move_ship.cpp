// The ship's motion at the end of a frame of play: heading, position,
// damping, the speed clamp and the wrap-around.
#include "display/numbers.h"
#include "frame/procedures.h"

namespace vs {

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

}  // namespace vs
