#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "display/errors.h"

namespace vs {

HeadlessPlatform::HeadlessPlatform(int64_t startTickOfDay)
    : start_(startTickOfDay * kCyclesPerTick), now_(start_) {}

void HeadlessPlatform::attach(const DisplayState&, KeyQueue& keys) {
  queue_ = &keys;
  pressKeysOf(0);
}

void HeadlessPlatform::setKeys(std::vector<ScriptedKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.tick < b.tick; });
  keys_ = std::move(keys);
  nextKey_ = 0;
  pressKeysOf(tick());
}

void HeadlessPlatform::appendKey(ScriptedKey key) {
  if (key.tick <= tick() || (!keys_.empty() && key.tick < keys_.back().tick)) return;
  keys_.push_back(key);
}

void HeadlessPlatform::pressKeysOf(int64_t runTick) {
  if (queue_ == nullptr) return;
  while (nextKey_ < keys_.size() && keys_[nextKey_].tick <= runTick) {
    queue_->press(keys_[nextKey_].key);
    ++nextKey_;
  }
}

void HeadlessPlatform::enterTick(int64_t runTick) {
  if (tickListener_) tickListener_(runTick - 1);
  now_ = start_ + runTick * kCyclesPerTick;
  if (maxTicks_ && runTick >= *maxTicks_) throw ProgramExit{4, EndReason::kTickLimit};
  pressKeysOf(runTick);
}

void HeadlessPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  // A limit of 0 ticks stops the run at its first wait.
  if (maxTicks_ && tick() >= *maxTicks_) throw ProgramExit{4, EndReason::kTickLimit};
  ++waitsBegun_;
  const uint64_t pressesBefore = queue_ != nullptr ? queue_->presses() : 0;
  while (now_ < until) {
    const int64_t nextBoundary = start_ + (tick() + 1) * kCyclesPerTick;
    if (until < nextBoundary) {
      now_ = until;
      return;
    }
    if (until == kForever && wakeOnKeyPress && nextKey_ >= keys_.size() &&
        !(waitToTheLimit_ && maxTicks_)) {
      throw ProgramExit{3, EndReason::kInputEnded};
    }
    enterTick(tick() + 1);
    if (wakeOnKeyPress && queue_ != nullptr && queue_->presses() != pressesBefore) return;
  }
}

void HeadlessPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  if (recordTones_) tones_.push_back({frequency, start, end});
}

}  // namespace vs
