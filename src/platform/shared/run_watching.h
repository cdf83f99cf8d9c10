// Watching a recorded run, in the window and in the page: the game's keys
// come from the run (each handed over at the start of its tick, in order),
// the player's keys steer the watching (each platform maps its own keys to
// WatchKey; the window's: Space pauses, + and - change the speed, Right,
// Left, PgUp, PgDn, Home and End seek, "." goes one tick on while paused,
// Esc leaves).
// A seek forwards runs the game as fast as it goes to the tick sought; a
// seek backwards starts the game again (ProgramExit "seek") and then seeks
// forwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/keyboard.h"
#include "platform/shared/pacer.h"
#include "platform/shared/tick_gate.h"
#include "platform/shared/watch_overlay.h"

namespace vs {

// What a key of the watcher asks for.
enum class WatchKey {
  pause,  // and play on
  faster,
  slower,
  forward5s,
  back5s,
  forward30s,
  back30s,
  toStart,
  toEnd,
  step,  // one tick on, while paused
  leave,
};

class RunWatching {
 public:
  using Steady = std::chrono::steady_clock;
  struct TimedKey {
    int64_t tick;
    KeyEntry key;
  };

  RunWatching(TickGate& gate, Pacer& pacer) : gate_(gate), pacer_(pacer) {}

  // `ticks` is the run's length; with `stopAt`, the run ends as the game's
  // time enters that tick (a run whose window was closed).
  void start(std::vector<TimedKey> keys, int64_t ticks, std::optional<int64_t> stopAt);
  bool on() const { return on_; }
  // The game starts again from the run's start (after a seek backwards).
  void restart();
  // As the game's time enters `tick`: the run's keys of that tick; the end
  // of a run whose window was closed.
  void enterTick(int64_t tick);
  // The keys of tick 0, waiting when the game starts.
  void pressFirstKeys();

  // A key pressed while watching.
  void key(WatchKey k);
  // A seek to `tick` (a scrubber's), as Home and End seek.
  void seekTo(int64_t tick);
  int64_t ticks() const { return ticks_; }
  // What the keys asked for: leaving, or a seek backwards, end the game.
  void actOnKeys();

  // Whether the game's time may pass `step` (a boundary when `crossing`) at
  // the real moment `t`. `seekEnded` is set when a seek has come to its
  // tick: the picture is to be shown there.
  bool mayPass(int64_t step, bool crossing, Steady::time_point t, bool& seekEnded);
  bool seeking() const { return fastUntil_.has_value(); }
  bool paused() const { return paused_; }
  int speed() const { return pacer_.speed(); }

  // The overlay over the picture: shown for a while after each key.
  std::optional<WatchStatus> overlay(Steady::time_point t) const;
  Steady::time_point overlayUntil() const { return overlayUntil_; }

  // At the end of the run: the screen it ended on stays until Esc or a
  // seek back. Called after each look at the events; nullopt while it
  // stays, else whether the game starts again (true) or the watching ends.
  std::optional<bool> heldEndDecided();
  void holdAtEnd() { paused_ = true; }

 private:
  void changeSpeed(int step);
  void seekBy(int64_t ticks);

  TickGate& gate_;
  Pacer& pacer_;
  bool on_ = false;
  std::vector<TimedKey> keys_;
  size_t nextKey_ = 0;
  int64_t ticks_ = 0;
  std::optional<int64_t> stopAt_;
  bool paused_ = false;
  int steps_ = 0;                     // ticks to go on while paused
  std::optional<int64_t> seekTo_;     // a seek asked for, not yet begun
  std::optional<int64_t> fastUntil_;  // seeking: the tick to stop at
  bool leaving_ = false;
  Steady::time_point overlayUntil_{};
};

}  // namespace vs
