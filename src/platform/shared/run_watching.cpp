/*
 * Plays a recorded run's keys into the game and decides when the game's time may go on. Seeking,
 * stepping and leaving are only noted when a key arrives; actOnKeys later begins a forward seek or
 * ends the game by throwing ProgramExit. A backward seek outlives that throw in seekTo_, and
 * restart turns it into a fast run. mayPass then weighs seek, pause and pace, in that order.
 */
#include "platform/shared/run_watching.h"

#include <algorithm>

#include "machine/errors.h"

namespace vs {

namespace {

// The overlay of watching a run shows this long after each key.
constexpr auto kOverlayShows = std::chrono::seconds(2);
// The ticks of `seconds`.
constexpr int64_t ticksOf(int64_t seconds) {
  return seconds * kTimerHz / kCyclesPerTick;
}

}  // namespace

void RunWatching::start(std::vector<TimedKey> keys, int64_t ticks, std::optional<int64_t> stopAt) {
  on_ = true;
  nextKey_ = 0;
  paused_ = leaving_ = false;
  steps_ = 0;
  seekTo_.reset();
  fastUntil_.reset();
  keys_ = std::move(keys);
  // Stable, so keys of the same tick keep their recorded order; nextKey_ relies on ascending
  // ticks.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const TimedKey& a, const TimedKey& b) { return a.tick < b.tick; });
  ticks_ = ticks;
  stopAt_ = stopAt;
}

void RunWatching::restart() {
  nextKey_ = 0;
  leaving_ = false;
  if (seekTo_) fastUntil_ = seekTo_;
  seekTo_.reset();
}

void RunWatching::pressFirstKeys() {
  for (; nextKey_ < keys_.size() && keys_[nextKey_].tick <= 0; ++nextKey_)
    gate_.keys()->press(keys_[nextKey_].key);
}

void RunWatching::enterTick(int64_t tick) {
  // Checked before the keys, so those of the stopping tick itself are not pressed.
  if (stopAt_ && tick >= *stopAt_) throw ProgramExit{0, EndReason::kWindowClosed};
  for (; nextKey_ < keys_.size() && keys_[nextKey_].tick <= tick; ++nextKey_) {
    if (gate_.keys() != nullptr) gate_.keys()->press(keys_[nextKey_].key);
  }
  gate_.dropArrived();
}

void RunWatching::key(WatchKey k) {
  overlayUntil_ = Steady::now() + kOverlayShows;
  switch (k) {
    case WatchKey::pause:
      paused_ = !paused_;
      // Without a new anchor the cycles after the pause would already be overdue, and the game
      // would rush to catch up.
      if (!paused_) pacer_.anchor(gate_.now(), Steady::now());
      break;
    case WatchKey::faster:
      changeSpeed(+1);
      break;
    case WatchKey::slower:
      changeSpeed(-1);
      break;
    case WatchKey::forward5s:
      seekBy(ticksOf(5));
      break;
    case WatchKey::back5s:
      seekBy(-ticksOf(5));
      break;
    case WatchKey::forward30s:
      seekBy(ticksOf(30));
      break;
    case WatchKey::back30s:
      seekBy(-ticksOf(30));
      break;
    case WatchKey::toStart:
      seekTo(0);
      break;
    case WatchKey::toEnd:
      seekTo(ticks_);
      break;
    case WatchKey::step:
      if (paused_) ++steps_;
      break;
    case WatchKey::leave:
      leaving_ = true;
      break;
  }
}

void RunWatching::changeSpeed(int step) {
  pacer_.setSpeed(std::clamp(pacer_.speed() + step, 0, Pacer::kSpeeds - 1));
  // The new speed counts from now on; with the old anchor, time already played would be reckoned
  // at the new speed too.
  pacer_.anchor(gate_.now(), Steady::now());
}

void RunWatching::seekBy(int64_t ticks) {
  // Counts from a seek still pending or running, so two quick presses of 5 seconds forward go 10
  // seconds on.
  seekTo(seekTo_.value_or(fastUntil_.value_or(gate_.tick())) + ticks);
}

void RunWatching::seekTo(int64_t target) {
  overlayUntil_ = Steady::now() + kOverlayShows;
  seekTo_ = std::clamp<int64_t>(target, 0, ticks_);
  steps_ = 0;
}

void RunWatching::actOnKeys() {
  if (leaving_) throw ProgramExit{0, EndReason::kWatchLeft};
  if (!seekTo_) return;
  if (*seekTo_ > gate_.tick()) {
    fastUntil_ = seekTo_;
    seekTo_.reset();
    return;
  }
  throw ProgramExit{0, EndReason::kWatchSeek};  // backwards: the game starts again
}

// A seek back stays in seekTo_ for restart; other seeks and steps are dropped, as nothing follows
// the end.
std::optional<bool> RunWatching::heldEndDecided() {
  if (leaving_) return false;
  if (seekTo_ && *seekTo_ < gate_.tick()) return true;
  seekTo_.reset();
  steps_ = 0;
  return std::nullopt;
}

// The seek is tested before the pause, so a paused run can still seek, and is held again at its
// target.
bool RunWatching::mayPass(int64_t step, bool crossing, Steady::time_point t, bool& seekEnded) {
  if (fastUntil_) {
    if (!crossing || gate_.tick() < *fastUntil_) return true;
    // The seek has come to the end of its tick: it is shown, and goes on
    // from here.
    fastUntil_.reset();
    pacer_.anchor(gate_.now(), t);
    seekEnded = true;
    return false;
  }
  if (paused_) {
    if (!crossing) return true;  // the rest of the tick, at once
    if (steps_ == 0) return false;
    --steps_;
    pacer_.anchor(step, t);
    return true;
  }
  return pacer_.dueAt(step) <= t;
}

std::optional<WatchStatus> RunWatching::overlay(Steady::time_point t) const {
  if (!on_ || t >= overlayUntil_) return std::nullopt;
  WatchStatus status;
  // While seeking, the tick sought is shown, not the one being rushed through.
  status.tick = fastUntil_.value_or(gate_.tick());
  status.ticks = ticks_;
  status.speed = pacer_.speed();
  status.paused = paused_;
  return status;
}

}  // namespace vs
