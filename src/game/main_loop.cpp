// The frame loop of play: the ship's outline with its erase square, the play
// procedures in their fixed order, the sequences play hands over to, and the
// wait for the clock.
#include "frame/game_observer.h"
#include "game/game.h"
#include "machine/keyboard.h"
#include "machine/numbers.h"
#include "machine/services.h"
#include "play/play.h"
#include "sequences/sequences.h"

namespace vs {

void runFrame(Context& ctx, int16_t& shipPrevX, int16_t& shipPrevY) {
  WorldState& w = ctx.world;
  DisplayState& d = ctx.display;
  // kept: one key a frame; more wait in the 15-key queue.
  w.keyPressed = pollKey(ctx);

  updateStars(ctx);
  redrawRocks(ctx);

  // kept: a destroyed ship's square is still erased where it drifts (its
  // motion goes on), blacking out what lies under it until the doors close.
  eraseShipSquare(d, shipPrevX, shipPrevY);
  if (w.shipStatus != kShipDestroyed) drawShip(ctx);

  shipPrevX = w.shipX;
  shipPrevY = w.shipY;
  for (int i = 1; i <= w.rockCount; ++i) {
    w.rockPrevX[i] = w.rockX[i];
    w.rockPrevY[i] = w.rockY[i];
  }

  if (w.shipStatus != kShipDestroyed) {
    // Esc: the closing screen at once, which ends the program.
    if (handleKeys(ctx) == PlayOutcome::gameOver) showGameOver(ctx);
    drawStatusLine(ctx);
  }
  updateEffects(ctx);
  updateShots(ctx);
  // The countdown's end: the doors close before the ship moves, and the
  // closing screen behind them ends the program.
  if (updateRocks(ctx) == PlayOutcome::closeDoors) runDoors(ctx, "close");
  moveShip(ctx, SpeedClamp::on);

  if (ctx.observer) ctx.observer->frameEnds(ctx, shipPrevX, shipPrevY);
}

void runMainLoop(Context& ctx) {
  // Where the ship was last drawn; the first frame's erase square lies off
  // the logical window.
  int16_t shipPrevX = 0, shipPrevY = 0;

  for (;;) {
    // kept: the clock moves in ticks of about 55 ms, so a frame lasts one
    // tick, not the 4 ms of its deadline: the tick sets the game's pace.
    const float frameDeadline = toSingle(static_cast<Real>(clockSeconds(ctx)) + 0.004f);
    runFrame(ctx, shipPrevX, shipPrevY);
    waitForClock(ctx, frameDeadline);
  }
}

}  // namespace vs
