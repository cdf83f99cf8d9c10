// The start-up order of a run, and the one place where the program ends.
#include <cstdio>

#include "frame/fatal_error.h"
#include "frame/init_world.h"
#include "game/game.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "play/play.h"
#include "sequences/sequences.h"

namespace vs {

namespace {

void runStartUp(Context& ctx) {
  runTitle(ctx);  // arms the error screen first
  initWorld(ctx);
  drawStatusLine(ctx);
  ctx.world.startKey = waitKey(ctx);
  runDoors(ctx, "open");
  runMainLoop(ctx);
}

}  // namespace

int runProgram(Context& ctx) {
  int status = 0;
  try {
    try {
      setScreenMode(ctx.display, 12);
    } catch (const GameError& e) {
      std::fprintf(stderr, "voidskimmer: cannot set up the screen (error %d)\n", e.code);
      return 1;
    }
    try {
      runStartUp(ctx);
    } catch (const GameError& e) {
      if (!ctx.errorScreenArmed) {
        std::fprintf(stderr, "voidskimmer: error %d before the title\n", e.code);
        return 1;
      }
      showFatalError(ctx, e.code);
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
    ctx.endReason = exit.reason;
  } catch (const GameError& e) {
    // An error while the error screen itself was showing.
    std::fprintf(stderr, "voidskimmer: error %d on the error screen\n", e.code);
    status = 1;
  }
  ctx.platform.stopTones();
  return status;
}

}  // namespace vs
