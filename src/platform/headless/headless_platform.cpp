#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "machine/errors.h"

namespace vs {

HeadlessPlatform::HeadlessPlatform(int64_t startTickOfDay) : gate_(startTickOfDay) {
  gate_.setOnEnter([this](int64_t runTick) { enterTick(runTick); });
}

void HeadlessPlatform::attach(const DisplayState&, KeyQueue& keys) {
  queue_ = &keys;
  gate_.attach(keys);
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
  // Refusing a tick already begun, or one before the last key's, keeps keys_ sorted; pressKeysOf
  // stops at the first later key and relies on that order.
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
  if (maxTicks_ && runTick >= *maxTicks_) throw ProgramExit{4, EndReason::kTickLimit};
  pressKeysOf(runTick);
}

void HeadlessPlatform::wait(int64_t until, bool wakeOnKeyPress) {
  // A limit of 0 ticks stops the run at its first wait.
  if (maxTicks_ && tick() >= *maxTicks_) throw ProgramExit{4, EndReason::kTickLimit};
  if (maxWaits_ && waitsBegun_ >= *maxWaits_) throw ProgramExit{2, EndReason::kReplayBound};
  ++waitsBegun_;
  // Virtual time: every step may pass at once, but a wait for a key press
  // with no end and no key left in the script would never end (unless the
  // run waits on to its tick limit).
  gate_.advance(gate_.begin(until, wakeOnKeyPress), [&](int64_t, bool crossing) {
    if (crossing && until == kForever && wakeOnKeyPress && nextKey_ >= keys_.size() &&
        !(waitToTheLimit_ && maxTicks_)) {
      throw ProgramExit{3, EndReason::kInputEnded};
    }
    return true;
  });
}

void HeadlessPlatform::queueTone(int frequency, int64_t start, int64_t end) {
  if (recordTones_) tones_.push_back({frequency, start, end});
}

}  // namespace vs
