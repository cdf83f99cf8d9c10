// Play: what one frame of play does besides the frame's own drawing, and the
// ship's and the rocks' motion, which the doors use too.
#pragma once

#include "frame/context.h"

namespace vs {

// What a procedure of play hands back to the frame's order: play goes on, or
// a sequence starts at once, at this point of the frame.
enum class PlayOutcome { goOn, gameOver, closeDoors };

// The doors move the ship and the rocks as play does, with less: the ship's
// speed is not clamped and the rocks do not wrap round the play area.
enum class SpeedClamp { on, off };
enum class RockWrap { on, off };
void moveShip(Context& ctx, SpeedClamp clamp);          // the ship's motion at the end of a frame
void moveRock(WorldState& w, int slot, RockWrap wrap);  // a rock's drift and spin
void drawShip(Context& ctx);                            // at its place and heading
void drawRock(Context& ctx, int slot);                  // at its place, size and spin
// Blacks out the square 16 units round (x, y) that holds the ship drawn there.
void eraseShipSquare(DisplayState& d, int16_t x, int16_t y);
void setPlayViewport(DisplayState& d);  // the play area's clip, its colour-9 frame redrawn
void redrawRocks(Context& ctx);         // each rock erased where it was and drawn where it is
// The frame's key; Esc hands back gameOver before anything else is done.
[[nodiscard]] PlayOutcome handleKeys(Context& ctx);
void updateStars(Context& ctx);
// Hits, motion and contacts; closeDoors once the countdown to the doors has
// dropped below 5, as the last thing done.
[[nodiscard]] PlayOutcome updateRocks(Context& ctx);
void updateShots(Context& ctx);
void updateEffects(Context& ctx);
void drawStatusLine(Context& ctx);

}  // namespace vs
