/*
 * Turns a raised error into a text-mode message and then a ProgramExit, which unwinds to
 * runProgram and becomes the run's exit status and end reason.
 */
#include "frame/fatal_error.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/services.h"
#include "machine/text.h"

namespace vs {

// A GameError raised while this screen is being drawn is not caught here; runProgram catches it
// and returns 1, leaving endReason as it was.
void showFatalError(Context& ctx, int16_t code) {
  DisplayState& d = ctx.display;
  clearScreen(d);
  setScreenMode(d, 0);
  setTextWidth(d, 80);
  ctx.world.errorCode = code;
  printText(d, "", true);
  if (ctx.world.errorCode == kErrorFileNotFound) {
    printText(d, "               File not found!", true);
    printText(d, "Make sure all the files is in the same directory.", true);
  } else {
    printText(d, "               Unknown error!", true);
    printText(d, "Please contact the programmer and report this error.", true);
    printText(d, "           Error code number:", false);
    printNumber(d, ctx.world.errorCode);
  }
  sleepSeconds(ctx, 0);
  // The error screen reports a failure: the program ends with status 1.
  throw ProgramExit{1, EndReason::kErrorScreen};
}

}  // namespace vs
