// Ship control: the frame's one key turns, fires, thrusts or quits.
#include <cmath>

#include "machine/numbers.h"
#include "play/play.h"

namespace vs {

namespace {

constexpr int kShotSlots = 10;

// Fills the lowest free shot slot from the ship's position and heading.
void fireShot(WorldState& w) {
  int slot = 1;
  while (slot <= kShotSlots && w.shotActive[slot] != "false") ++slot;
  if (slot > kShotSlots) return;  // no free slot: the count and the flags disagree

  w.fireSound = "true";
  w.lastShot = static_cast<int16_t>(slot);
  w.shotsInFlight = add16(w.shotsInFlight, 1);
  w.shotAngle[slot] = add16(w.shipAngle, 270);
  w.shotOriginX[slot] = w.shipX;
  w.shotOriginY[slot] = w.shipY;
  w.shotRange[slot] = 35;
  w.shotActive[slot] = "true";
  w.shotSpeed[slot] = toInt16(std::fabs(static_cast<Real>(w.shipVelX)) +
                              std::fabs(static_cast<Real>(w.shipVelY)) / 3);
}

// Pushes the ship by a quarter of the rounded 90-unit offset along its
// heading: toward the nose for "H", toward the tail for "P".
void thrust(WorldState& w, bool forward) {
  // kept: only a thrust damps the turning speed (a third); nothing else
  // brings it back to zero.
  w.turnRate = toSingle(static_cast<Real>(w.turnRate) / 3);
  const int index = w.shipAngle + 270;
  const int16_t tx = toInt16(w.shipX + static_cast<Real>(w.cosTable[index]) * 90);
  const int16_t ty = toInt16(w.shipY + static_cast<Real>(w.sinTable[index]) * 90);
  int16_t dx = sub16(tx, w.shipX);
  int16_t dy = sub16(ty, w.shipY);
  if (forward) {
    dx = sub16(0, dx);
    dy = sub16(0, dy);
  }
  w.shipVelX = toSingle(static_cast<Real>(dx) / 40 + w.shipVelX);
  w.shipVelY = toSingle(static_cast<Real>(dy) / 40 + w.shipVelY);
}

}  // namespace

PlayOutcome handleKeys(Context& ctx) {
  WorldState& w = ctx.world;
  const std::string& key = w.keyPressed;
  // Turn and thrust look only at the last character, so an arrow key and
  // the capital letter of its scan code act alike.
  const char last = key.empty() ? '\0' : key.back();

  if (key == "\x1b") return PlayOutcome::gameOver;

  if (last == 'M') {
    w.turnRate = toSingle(static_cast<Real>(w.turnRate) + 8);
    if (w.turnRate > 17) w.turnRate = 17;
  }
  if (last == 'K') {
    w.turnRate = toSingle(static_cast<Real>(w.turnRate) + (-8));
    if (w.turnRate < -17) w.turnRate = -17;
  }
  if (key == " " && w.shotsInFlight < 10 && w.shotRange[w.lastShot] > 70) fireShot(w);
  if (last == 'H' || last == 'P') thrust(w, last == 'H');
  return PlayOutcome::goOn;
}

}  // namespace vs
