// World initialisation: the starfield, the play palette, the ship, the rock
// and shot slots, the direction tables and the two outline strings.
#include <cmath>

#include "frame/game_observer.h"
#include "frame/init_world.h"
#include "machine/graphics.h"
#include "machine/numbers.h"
#include "machine/services.h"

namespace vs {

namespace {

constexpr int kStars = 70;
constexpr int kRockSlots = 15;
constexpr int kShotSlots = 10;

}  // namespace

void initWorld(Context& ctx) {
  WorldState& w = ctx.world;

  // Stars: the generator is reseeded from the clock before every star.
  float t = clockSeconds(ctx);
  if (ctx.observer) ctx.observer->worldInitialising(ctx, t, ctx.randomSeed);
  for (int i = 1; i <= kStars; ++i) {
    if (i > 1) t = clockSeconds(ctx);
    reseedRandom(ctx, t);
    w.starX[i] = toInt16(static_cast<Real>(randomUnit(ctx)) * 640.0L + 100.0L);
    w.starY[i] = toInt16(static_cast<Real>(randomUnit(ctx)) * 480.0L + 100.0L);
    w.starSpeed[i] = static_cast<int16_t>(std::floor(static_cast<Real>(randomUnit(ctx)) * 6.0L));
    w.starColour[i] = w.starSpeed[i] <= 2 ? 8 : 7;
  }

  // Play palette: dark red, mid grey, red.
  setPaletteEntry(ctx.display, 11, 20);
  setPaletteEntry(ctx.display, 7, 1973790);
  setPaletteEntry(ctx.display, 4, 55);

  w.energy = 300;
  w.bonus = 10015;
  w.shipX = 400;
  w.shipY = 450;
  w.soundSwitch = "on";
  // kept: the first explosion is shorter; starting at -5 it shows two ring
  // stages (3, 11) where every later one, from 0, shows three.
  w.explosionRadius = -5;

  // The five starting rocks lie off the rock area; their first move wraps
  // them onto its edges.
  w.rockX[1] = 0;
  w.rockY[1] = 0;
  w.rockX[2] = 0;
  w.rockY[2] = 300;
  w.rockX[3] = 1000;
  w.rockY[3] = 0;
  w.rockX[4] = 1000;
  w.rockY[4] = 400;
  w.rockX[5] = 300;
  w.rockY[5] = 1000;
  w.rockCount = 5;

  // Every slot gets a velocity, continuing the generator of the stars.
  for (int j = 1; j <= kRockSlots; ++j) {
    w.rockState[j] = "s4";
    w.rockVelX[j] = toInt16(static_cast<Real>(randomUnit(ctx)) * 14.0L - 7.0L);
    w.rockVelY[j] = toInt16(static_cast<Real>(randomUnit(ctx)) * 14.0L - 7.0L);
    // A slow component (magnitude 1 or 2) becomes 3; 0 stays.
    if (w.rockVelX[j] > 0 && w.rockVelX[j] < 3) w.rockVelX[j] = 3;
    if (w.rockVelY[j] > 0 && w.rockVelY[j] < 3) w.rockVelY[j] = 3;
    if (w.rockVelX[j] > -3 && w.rockVelX[j] < 0) w.rockVelX[j] = -3;
    if (w.rockVelY[j] > -3 && w.rockVelY[j] < 0) w.rockVelY[j] = -3;
  }

  // Slot 0 is never fired; its range lets the first shot leave.
  w.shotRange[0] = 1000;

  // Direction tables from the single-precision constant 3.1415.
  const Real piApprox = static_cast<Real>(3.1415f);
  for (int i = 270; i <= 630; ++i) {
    const Real radians = static_cast<Real>(i) * piApprox / 180.0L;
    w.cosTable[i] = toSingle(std::cos(radians));
    w.sinTable[i] = toSingle(std::sin(radians));
  }

  for (int k = 1; k <= kShotSlots; ++k) w.shotActive[k] = "false";

  w.shipShape =
      "s4bg4c11l7u2e7d9bh3p4,11bf3br1c8d2u17e3f3d17l6be3p8,8bg3bf1c14r4be2bu1c11r7u2h7d9be3p4,"
      "11c9bh6"
      "l2u3e1f1d3h1u3bu5c7u1";
  w.rockShape =
      "bl15bd8c8h6l4u5e6u4r5f4e5r5e4f6d5f3g4f8g3l6g4h4l7h5g2be4p7,"
      "8be3c8l1e1f2be7f2e1bd10u2g2bh12l4d3"
      "bl4g2";
}

}  // namespace vs
