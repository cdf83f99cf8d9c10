// The signals that ask the runner to stop (SIGTERM, SIGINT, SIGHUP, SIGQUIT):
// while a StopSignals lives, they are only noted, for the run to end at the
// next tick with everything written. A file too large for the process's
// limit and a reader gone from a pipe become write errors instead of ending
// the process.
#pragma once

#include <csignal>
#include <iterator>

namespace vs {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first stopping signal that arrived, or 0.
  static int received();
  // While on, a stopping signal interrupts a call blocked in the system (an
  // open or a read of a pipe, with EINTR) instead of restarting it.
  static void interruptCalls(bool on);
  // Notes a stopping signal that arrived elsewhere: where a signal does not
  // reach the runner's thread (the web build under node, whose runner runs
  // in a worker while node takes the signals), it is handed over so.
  static void noteFromOutside(int signal);
  // "SIGTERM" and so on.
  static const char* name(int signal);

 private:
  struct sigaction saved_[6];
};

}  // namespace vs

// StopSignals::noteFromOutside, for callers of C.
extern "C" void vsNoteStopSignal(int signal);
