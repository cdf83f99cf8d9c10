// Rocks and collisions: shot hits with their splits and points, rock motion
// and spin, ship contact, the level end and the countdown to the doors.
#include <cmath>
#include <cstdlib>

#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "play/play.h"

namespace vs {

namespace {

// Strictly inside the square of half-width `half` around (cx, cy).
bool within(int cx, int cy, int half, int x, int y) {
  return cx - half < x && x < cx + half && cy - half < y && y < cy + half;
}

void eraseAroundExplosion(Context& ctx) {
  const WorldState& w = ctx.world;
  fillBox(ctx.display, w.explosionX - 20, w.explosionY - 20, w.explosionX + 20, w.explosionY + 20,
          0);
}

// A large rock becomes small and a second small rock appears at the same
// point in the next slot; the hit rock gets new random velocities.
void splitRock(Context& ctx, int r, int16_t rx, int16_t ry) {
  WorldState& w = ctx.world;
  w.rockState[r] = "s3";
  w.score = add16(w.score, 353);
  w.rockCount = add16(w.rockCount, 1);
  w.rockState[w.rockCount] = "s3";
  w.rockX[w.rockCount] = rx;
  w.rockY[w.rockCount] = ry;
  // kept: the new small rock keeps the velocity its slot was given at the
  // start of the level; only the hit rock gets new ones.
  reseedRandom(ctx, clockSeconds(ctx));
  w.rockVelX[r] = toInt16(static_cast<Real>(randomUnit(ctx)) * 15 - 7);
  w.rockVelY[r] = toInt16(static_cast<Real>(randomUnit(ctx)) * 15 - 7);
  if (w.rockVelX[r] == 0) w.rockVelX[r] = 2;
  if (w.rockVelY[r] == 0) w.rockVelY[r] = 2;
}

// Tests rock r against every shot slot, in order; a later shot sees the
// state an earlier one left.
void hitByShots(Context& ctx, int r) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  for (int s = 1; s <= 10; ++s) {
    const int16_t rx = w.rockX[r], ry = w.rockY[r];
    const int16_t sx = w.shotX[s], sy = w.shotY[s];
    const bool live = w.shotActive[s] == "true";
    const bool largeHit = w.rockState[r] == "s4" && within(rx, ry, 30, sx, sy) && live;
    const bool smallHit = w.rockState[r] == "s3" && within(rx, ry, 20, sx, sy) && live;
    if (!largeHit && !smallHit) continue;

    w.rocksDestroyed = add16(w.rocksDestroyed, 1);
    if (w.rockState[r] == "s4") {
      splitRock(ctx, r, rx, ry);
    } else if (w.rockState[r] == "s3") {
      w.rockState[r] = "false";
      w.score = add16(w.score, 758);
    }

    setPixel(d, sx, sy, 0);
    drawCircle(d, sx, sy, 1.0, 0);
    drawCircle(d, sx, sy, 2.0, 0);
    w.shotActive[s] = "false";
    w.shotsInFlight = sub16(w.shotsInFlight, 1);
    w.shotRange[s] = 80;

    // The rock as the main loop drew it this frame, at the large size.
    fillBox(d, w.rockX[r] - 30, w.rockY[r] - 30, w.rockX[r] + 30, w.rockY[r] + 30, 0);
    eraseAroundExplosion(ctx);
    w.hitSound = "true";
    w.explosionActive = "true";
    w.explosionX = sx;
    w.explosionY = sy;
  }
}

// On contact the ship loses energy and is pushed by the rock, which in turn
// is nudged by a fifth of the ship's new velocity.
void touchShip(Context& ctx, int r) {
  WorldState& w = ctx.world;
  const bool large = w.rockState[r] == "s4" && within(w.rockX[r], w.rockY[r], 40, w.shipX, w.shipY);
  const bool small = w.rockState[r] == "s3" && within(w.rockX[r], w.rockY[r], 30, w.shipX, w.shipY);
  if (!large && !small) return;

  // kept: energy at 1 or below is not drained, but the pushes and cues below
  // still happen.
  if (w.energy > 1) w.energy = sub16(w.energy, 60);

  const int rvx = std::abs(static_cast<int>(w.rockVelX[r]));
  const int rvy = std::abs(static_cast<int>(w.rockVelY[r]));
  if (std::fabs(w.shipVelX) > rvx) w.shipVelX = static_cast<float>(3 * w.rockVelX[r]);
  if (std::fabs(w.shipVelY) > rvy) w.shipVelY = static_cast<float>(3 * w.rockVelY[r]);
  if (std::fabs(w.shipVelX) < rvx) w.shipVelX = static_cast<float>(-3 * w.rockVelX[r]);
  if (std::fabs(w.shipVelY) < rvy) w.shipVelY = static_cast<float>(-3 * w.rockVelY[r]);

  w.rockVelX[r] = toInt16(w.rockVelX[r] + static_cast<Real>(w.shipVelX) / 5);
  w.rockVelY[r] = toInt16(w.rockVelY[r] + static_cast<Real>(w.shipVelY) / 5);
  w.turnRate = 12.0f;
  w.hitSound = "true";
  eraseAroundExplosion(ctx);
  w.explosionActive = "true";
  w.explosionX = add16(w.shipX, 10);
  w.explosionY = add16(w.shipY, 10);
}

}  // namespace

void moveRock(WorldState& w, int slot, RockWrap wrap) {
  w.rockX[slot] = add16(w.rockX[slot], w.rockVelX[slot]);
  w.rockY[slot] = add16(w.rockY[slot], w.rockVelY[slot]);
  if (wrap == RockWrap::on) {
    // kept: exactly on the opposite bound whatever the overshoot (711 gives
    // 130, not 131).
    if (w.rockX[slot] > 710) w.rockX[slot] = 130;
    if (w.rockY[slot] > 550) w.rockY[slot] = 150;
    if (w.rockX[slot] < 130) w.rockX[slot] = 710;
    if (w.rockY[slot] < 150) w.rockY[slot] = 550;
  }

  const int16_t turn =
      static_cast<int16_t>(std::abs(add16(w.rockVelX[slot], mul16(2, w.rockVelY[slot]))));
  w.rockSpin[slot] = add16(w.rockSpin[slot], turn);
  if (w.rockSpin[slot] > 360) w.rockSpin[slot] = 1;
}

PlayOutcome updateRocks(Context& ctx) {
  WorldState& w = ctx.world;
  // A rock placed by a split in this call waits for the next one.
  const int n = w.rockCount;
  for (int r = 1; r <= n; ++r) {
    if (w.rockState[r] == "false") continue;
    hitByShots(ctx, r);
    moveRock(w, r, RockWrap::on);
    if (w.shipStatus != kShipDestroyed) touchShip(ctx, r);
  }

  if (w.rocksDestroyed == 15) {
    w.endCountdown = 50;
    w.rocksDestroyed = 0;
    w.score = add16(w.score, w.bonus);
  }
  if (w.endCountdown > 0) {
    w.endCountdown = sub16(w.endCountdown, 1);
    if (w.endCountdown < 5) return PlayOutcome::closeDoors;
  }
  return PlayOutcome::goOn;
}

}  // namespace vs
