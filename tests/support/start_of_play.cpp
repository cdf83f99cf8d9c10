/*
 * Builds a game at the start of play, and steps a separate random generator so that draws can be
 * counted between two seeds.
 */
#include "support/start_of_play.h"

#include "frame/init_world.h"
#include "machine/graphics.h"
#include "machine/services.h"
#include "play/play.h"

namespace vs::testing {

StartOfPlay::StartOfPlay() {
  setScreenMode(ctx.display, 12);
  setLogicalWindow(ctx.display, 100, 100, 740, 580);
  initWorld(ctx);
  drawStatusLine(ctx);
}

ScratchGenerator::ScratchGenerator(uint32_t seed) : machine_(platform_) {
  machine_.randomSeed = seed;
}

void ScratchGenerator::reseed(float clock) {
  reseedRandom(machine_, clock);
}

float ScratchGenerator::next() {
  return randomUnit(machine_);
}

int64_t ScratchGenerator::drawsUntil(uint32_t target, int64_t limit) {
  for (int64_t n = 0; n <= limit; ++n) {
    // Tested before drawing, so a target equal to the current seed gives 0. The draws are not
    // undone: the generator stays at the target, or limit + 1 draws further on after a -1.
    if (machine_.randomSeed == target) return n;
    next();
  }
  return -1;
}

}  // namespace vs::testing
