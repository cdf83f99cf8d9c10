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

// Why a run ended: the closing screen, the error screen, the window being
// closed, or the headless runner stopping the run.
enum class EndReason {
  kNone,          // the run has not ended (or ended before the title)
  kGameOver,      // the closing screen
  kErrorScreen,   // the error screen
  kWindowClosed,  // the window was closed
  kWindowLost,    // the window went away without being closed
  kInputEnded,    // runner: a key wait found no later key in the script
  kTickLimit,     // runner: the tick limit was reached
  kCheckFailed,   // runner: a recorded run's check differs
  kWriteFailed,   // runner: a file of the run could not be written whole
  kSignal,        // runner: a signal asked the run to stop
  kWatchLeft,     // watching a run: Esc
  kWatchSeek,     // watching a run: a seek backwards starts the game again
  kReplayBound,   // runner: the run waited more often than a replay lets it
};

// The reason's name as the runner's trace writes it ("game over", "error",
// "closed", "window lost", "input ended", "tick limit", "check failed", "write failed", "signal",
// "left", "seek", "replay bound"; "" for kNone).
constexpr const char* endReasonText(EndReason reason) {
  switch (reason) {
    case EndReason::kNone:
      return "";
    case EndReason::kGameOver:
      return "game over";
    case EndReason::kErrorScreen:
      return "error";
    case EndReason::kWindowClosed:
      return "closed";
    case EndReason::kWindowLost:
      return "window lost";
    case EndReason::kInputEnded:
      return "input ended";
    case EndReason::kTickLimit:
      return "tick limit";
    case EndReason::kCheckFailed:
      return "check failed";
    case EndReason::kWriteFailed:
      return "write failed";
    case EndReason::kSignal:
      return "signal";
    case EndReason::kWatchLeft:
      return "left";
    case EndReason::kWatchSeek:
      return "seek";
    case EndReason::kReplayBound:
      return "replay bound";
  }
  return "";
}

// Ends the program from any depth. Caught only by the program's entry, which
// returns `status`.
struct ProgramExit {
  int status;
  EndReason reason;
};

}  // namespace vs
