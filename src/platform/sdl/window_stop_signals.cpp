/*
 * One handler serves the three signals: it raises the flag, then calls the handler that stood
 * before. Flag and saved actions are process-wide, so only one WindowStopSignals may live at a
 * time; a second would save onStop as its own predecessor.
 */
#include "platform/sdl/window_stop_signals.h"

#include <csignal>

namespace vs {

namespace {

// SIGHUP (the terminal closed) as SIGTERM: SDL's handler of SIGTERM wakes the
// wait for it.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = 3;
volatile std::sig_atomic_t stopRaised = 0;
// In the order of kSignals; onStop relies on SIGTERM at 0 and SIGINT at 1.
struct sigaction before[kCount];

void onStop(int signal) {
  stopRaised = 1;
  // SIGHUP takes slot 0, SIGTERM's; slot 2 serves only the restoring.
  const struct sigaction& previous = before[signal == SIGINT ? 1 : 0];
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
      previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
}

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

WindowStopSignals::WindowStopSignals() {
  // Cleared before the handlers go in, so a signal during the loop still counts.
  stopRaised = 0;
  struct sigaction ours {};
  ours.sa_handler = &onStop;
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &ours, &before[i]);
}

WindowStopSignals::~WindowStopSignals() {
  for (int i = 0; i < kCount; ++i) {
    struct sigaction now {};
    sigaction(kSignals[i], nullptr, &now);
    // A handler installed over ours since then stays.
    if (now.sa_handler == &onStop) sigaction(kSignals[i], &before[i], nullptr);
  }
}

bool WindowStopSignals::raised() {
  return stopRaised != 0;
}

StopSignalsElsewhere::StopSignalsElsewhere() {
  const sigset_t set = stopSet();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

// Restores the whole mask instead of unblocking, so nested guards keep the signals blocked.
StopSignalsElsewhere::~StopSignalsElsewhere() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace vs
