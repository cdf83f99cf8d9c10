/*
 * Replaces the process's signal handling for the life of a StopSignals and puts it back
 * afterwards. Handlers only store a number in stopSignal, which the rest of the program polls
 * through received.
 */
#include "runs/stop_signals.h"

#include <atomic>

namespace vs {

namespace {

// saved_ in the header has one place for each of these six, so a signal added here needs a larger
// array.
constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE};
// Lock-free, so that a handler may set it, and another thread too.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only a 0 is replaced, so SIGINT followed by SIGTERM stays SIGINT.
void noteSignal(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared before the handlers go in, so a signal caught by them is not wiped out.
  stopSignal = 0;
  for (size_t i = 0; i < std::size(kHandled); ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const bool stops = kHandled[i] != SIGXFSZ && kHandled[i] != SIGPIPE;
    action.sa_handler = stops ? noteSignal : SIG_IGN;
    sigaction(kHandled[i], &action, &saved_[i]);
  }
}

// Passes no place for the old action, so saved_ keeps the handlers from before the constructor.
// Call it only while a StopSignals lives, whose destructor undoes it.
void StopSignals::interruptCalls(bool on) {
  for (const int signal : kHandled) {
    if (signal == SIGXFSZ || signal == SIGPIPE) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = on ? 0 : SA_RESTART;
    action.sa_handler = noteSignal;
    sigaction(signal, &action, nullptr);
  }
}

// Leaves stopSignal alone, so received still answers afterwards.
StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(kHandled); ++i) sigaction(kHandled[i], &saved_[i], nullptr);
}

int StopSignals::received() {
  return stopSignal.load();
}

void StopSignals::noteFromOutside(int signal) {
  noteSignal(signal);
}

const char* StopSignals::name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

}  // namespace vs

extern "C" void vsNoteStopSignal(int signal) {
  vs::StopSignals::noteFromOutside(signal);
}
