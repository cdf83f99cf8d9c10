// SIGTERM, SIGINT and SIGHUP end the game as closing its window does. SDL turns them
// into a quit event, which is lost when its event queue is full; here they
// also raise a flag that the window reads after every look at its events,
// and are passed on to SDL's own handler so that a wait in progress wakes.
#pragma once

#include <signal.h>

namespace vs {

class WindowStopSignals {
 public:
  // Installs the handlers over SDL's (SDL must be up); the destructor puts
  // SDL's back.
  WindowStopSignals();
  ~WindowStopSignals();
  WindowStopSignals(const WindowStopSignals&) = delete;
  WindowStopSignals& operator=(const WindowStopSignals&) = delete;

  // Whether one of the signals arrived.
  static bool raised();
};

// While one lives, the calling thread (and every thread it starts) leaves
// the signals to the others: the thread that waits for events takes them.
class StopSignalsElsewhere {
 public:
  StopSignalsElsewhere();
  ~StopSignalsElsewhere();
  StopSignalsElsewhere(const StopSignalsElsewhere&) = delete;
  StopSignalsElsewhere& operator=(const StopSignalsElsewhere&) = delete;

 private:
  sigset_t saved_;  // the thread's signal mask before
};

}  // namespace vs
