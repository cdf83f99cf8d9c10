/*
 * Keys join a ring behind its newest entry and leave from head_, at once through pollKey or after
 * a wait through waitKey.
 */
#include "machine/keyboard.h"

#include "machine/machine.h"
#include "machine/observer.h"
#include "machine/services.h"

namespace vs {

void KeyQueue::press(KeyEntry k) {
  // Counted even when dropped, since sleepSeconds ends on a change here.
  ++presses_;
  if (count_ == kCapacity) return;  // kept: a key arriving while the queue is full is dropped
  entries_[static_cast<size_t>((head_ + count_) % kCapacity)] = k;
  ++count_;
}

// The queue must not be empty: count_ would go negative.
KeyEntry KeyQueue::pop() {
  KeyEntry k = entries_[static_cast<size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return k;
}

std::string pollKey(Machine& m) {
  m.platform.pollEvents();
  if (m.keys.empty()) return {};
  return m.keys.pop().text();
}

std::string waitKey(Machine& m) {
  if (m.deviceObserver != nullptr) m.deviceObserver->keyWaitBegins(m);
  waitForKeyInQueue(m);
  return std::string(1, m.keys.pop().code);
}

}  // namespace vs
