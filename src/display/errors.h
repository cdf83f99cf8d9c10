// Run-time errors raised by the services, and the way the program ends.
#pragma once

#include <cstdint>

namespace vs {

// Error numbers the services raise.
enum ErrorNumber : int16_t {
  kErrorIllegalCall = 5,
  kErrorOverflow = 6,
  kErrorOutOfMemory = 7,
  kErrorFileNotFound = 53,
  kErrorRead = 54,
};

// A raised run-time error. It unwinds to the program's entry, which shows the
// error screen.
struct GameError {
  int16_t code;
};

[[noreturn]] inline void raiseError(int16_t code) {
  throw GameError{code};
}

// Ends the program from any depth: the closing screen, the error screen, the
// window being closed, or the headless runner stopping a run. Caught only by
// the program's entry, which returns `status`.
struct ProgramExit {
  int status;
  const char* screen;  // "game over", "error", "closed", or a runner reason
};

}  // namespace vs
