// The order of a run and of a frame: the top floor of the game, which starts
// the sequences where play hands back to it.
#pragma once

#include <cstdint>

#include "frame/context.h"

namespace vs {

int runProgram(Context& ctx);  // the start-up order; returns the exit status
[[noreturn]] void runMainLoop(Context& ctx);
// One frame of play without its wait for the clock; the ship's last drawn
// place is carried from frame to frame in shipPrevX, shipPrevY.
void runFrame(Context& ctx, int16_t& shipPrevX, int16_t& shipPrevY);

}  // namespace vs
