// The game's procedures. Each works on the run's context.
#pragma once

#include <string_view>

#include "frame/context.h"

namespace vs {

// Program frame.
int runProgram(Context& ctx);  // the start-up order; returns the exit status
[[noreturn]] void showFatalError(Context& ctx, int16_t code);
void initWorld(Context& ctx);
[[noreturn]] void runMainLoop(Context& ctx);
// One frame of play without its wait for the clock; the ship's last drawn
// place is carried from frame to frame in shipPrevX, shipPrevY.
void runFrame(Context& ctx, int16_t& shipPrevX, int16_t& shipPrevY);

// Play.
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
void handleKeys(Context& ctx);
void updateStars(Context& ctx);
void updateRocks(Context& ctx);
void updateShots(Context& ctx);
void updateEffects(Context& ctx);
void drawStatusLine(Context& ctx);

// Sequences.
// The picture the title shows, by default read from the working folder.
inline constexpr const char* kTitlePictureFile = "vskim.vsk";
void runTitle(Context& ctx);
void runDoors(Context& ctx, std::string_view mode);
[[noreturn]] void showGameOver(Context& ctx);

}  // namespace vs
