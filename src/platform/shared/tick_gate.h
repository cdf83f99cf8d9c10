// The game's time, as every platform moves it. It stands still while the
// game works and moves only in the game's waits, one clock tick boundary at
// a time, each boundary passed only when the platform lets it (virtual time
// at once; the window when the real clock has come that far). What comes
// from outside (keys, a close request, a stop signal) enters at the next
// boundary, before anything else of the new tick, so that a game's course
// is its start tick and the tick each key arrived at, whatever the machine's
// load.
//
// A platform adopts it so:
//   - attach: attach(keys), then press what belongs to tick 0;
//   - now(): now();
//   - wait(until, wake): begin(until, wake), then advance() as often as the
//     wait needs, with the platform's own rule of when a boundary (or the
//     wait's end within a tick) may be passed; presenting only where
//     mayPresent() allows;
//   - a key from the player: arrive(); a close request or a signal:
//     endAtNextTick();
//   - what is the platform's own at each boundary (a script's keys, a tick
//     limit): the onEnter hook.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "machine/errors.h"
#include "machine/keyboard.h"
#include "machine/platform.h"

namespace vs {

class TickGate {
 public:
  // The game starts at the start of tick of day `startTickOfDay`.
  explicit TickGate(int64_t startTickOfDay = kNoonTickOfDay) { startAtTickOfDay(startTickOfDay); }
  void startAtTickOfDay(int64_t tickOfDay) { startCycle_ = now_ = tickOfDay * kCyclesPerTick; }
  // Back to the start tick (a run watched from its beginning again); the
  // keys that arrived are forgotten.
  void restart() {
    now_ = startCycle_;
    arrived_.clear();
  }

  // Another game from the start of tick of day `tickOfDay` (played again):
  // nothing of the last one is left, no key and no end asked for.
  void startAnew(int64_t tickOfDay) {
    startAtTickOfDay(tickOfDay);
    arrived_.clear();
    ending_.reset();
    keys_ = nullptr;
  }

  int64_t now() const { return now_; }
  int64_t startCycle() const { return startCycle_; }
  int64_t startTickOfDay() const { return startCycle_ / kCyclesPerTick % kTicksPerDay; }
  // Ticks since the start.
  int64_t tick() const { return (now_ - startCycle_) / kCyclesPerTick; }
  // The cycle of the next tick boundary.
  int64_t nextBoundary() const { return (now_ / kCyclesPerTick + 1) * kCyclesPerTick; }

  void attach(KeyQueue& keys) { keys_ = &keys; }
  KeyQueue* keys() const { return keys_; }

  // Called as the time passes from one tick to the next, with the tick that
  // ended (counted from the start): first.
  void setTickListener(std::function<void(int64_t)> f) { tickListener_ = std::move(f); }
  // The platform's own at each boundary, with the tick entered: second
  // (it may throw ProgramExit).
  void setOnEnter(std::function<void(int64_t)> f) { onEnter_ = std::move(f); }
  // Called with each key handed to the game and its tick (a key the full
  // queue drops included): last.
  void setKeyListener(std::function<void(int64_t, KeyEntry)> f) { keyListener_ = std::move(f); }

  // A key from outside: it enters the game's queue at the next boundary.
  // More than the queue holds would all be dropped there; they are here.
  void arrive(KeyEntry key) {
    if (arrived_.size() < static_cast<size_t>(KeyQueue::kCapacity)) arrived_.push_back(key);
  }
  void dropArrived() { arrived_.clear(); }
  bool keysArrived() const { return !arrived_.empty(); }
  // The program ends (status 0, `reason`) as the time enters the next tick.
  void endAtNextTick(EndReason reason) {
    if (!ending_) ending_ = reason;
  }
  bool ending() const { return ending_.has_value(); }

  // One wait of the game.
  struct Wait {
    int64_t until;
    bool wakeOnKeyPress;
    uint64_t pressesBefore;
  };
  Wait begin(int64_t until, bool wakeOnKeyPress) const {
    return {until, wakeOnKeyPress, keys_ != nullptr ? keys_->presses() : 0};
  }
  // Moves the time on towards the wait's end while `mayPass(step, crossing)`
  // allows each step: to the next boundary (crossing), or to the wait's end
  // within the tick. True once the wait is over: its end reached, or a key
  // pressed at a boundary of a wait that wakes on one.
  template <class MayPass>
  bool advance(const Wait& w, MayPass&& mayPass) {
    for (;;) {
      if (now_ >= w.until) return true;
      const int64_t boundary = nextBoundary();
      const int64_t step = std::min(w.until, boundary);
      if (!mayPass(step, step == boundary)) return false;
      if (step < boundary) {
        now_ = w.until;
        return true;
      }
      enter(boundary);
      if (w.wakeOnKeyPress && keys_ != nullptr && keys_->presses() != w.pressesBefore) return true;
    }
  }

  // A wait this short never presents: it is one tone waiting for the one
  // before, which must follow without a gap.
  static constexpr int64_t kShortestPresentingWait = 4 * kTimerHz / 1000;  // 4 ms
  bool mayPresent(int64_t until) const { return until - now_ >= kShortestPresentingWait; }

 private:
  void enter(int64_t boundary) {
    if (tickListener_) tickListener_((boundary - startCycle_) / kCyclesPerTick - 1);
    now_ = boundary;
    if (ending_) throw ProgramExit{0, *ending_};
    if (onEnter_) onEnter_(tick());
    for (const KeyEntry& k : arrived_) {
      if (keyListener_) keyListener_(tick(), k);
      if (keys_ != nullptr) keys_->press(k);
    }
    arrived_.clear();
  }

  int64_t startCycle_ = 0;
  int64_t now_ = 0;
  KeyQueue* keys_ = nullptr;
  std::vector<KeyEntry> arrived_;
  std::optional<EndReason> ending_;
  std::function<void(int64_t)> tickListener_;
  std::function<void(int64_t)> onEnter_;
  std::function<void(int64_t, KeyEntry)> keyListener_;
};

}  // namespace vs
