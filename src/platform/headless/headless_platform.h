// The headless platform: no window and no audio device, with virtual time.
// Virtual time advances only while the program waits, by exactly as much as
// the wait would last in real time; work takes none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "machine/keyboard.h"
#include "machine/platform.h"
#include "platform/shared/tick_gate.h"

namespace vs {

class HeadlessPlatform : public Platform {
 public:
  struct ScriptedKey {
    int64_t tick;  // ticks since the start of the run
    KeyEntry key;
  };
  struct Tone {
    int frequency;
    int64_t start, end;  // cycles
  };

  // The run starts at the beginning of tick `startTickOfDay` (default: the
  // tick holding 12:00:00.00).
  explicit HeadlessPlatform(int64_t startTickOfDay = kNoonTickOfDay);

  // Keys to press, each at the very start of its tick, in order.
  void setKeys(std::vector<ScriptedKey> keys);
  // Adds a key to press at the start of a tick still to come.
  void appendKey(ScriptedKey key);
  // Stop the run (ProgramExit status 4) once this many ticks have passed.
  void setMaxTicks(std::optional<int64_t> ticks) { maxTicks_ = ticks; }
  // Stop the run (ProgramExit status 2, the replay's bound) when the game
  // begins a wait beyond this many.
  void setMaxWaits(std::optional<uint64_t> waits) { maxWaits_ = waits; }
  // With a tick limit: a key wait that no later key of the script ends waits
  // on to the limit, rather than ending the run there as the input's end
  // (status 3). A recorded run plays so to the tick of its outcome.
  void setWaitToTheLimit(bool on) { waitToTheLimit_ = on; }
  // How many waits have begun: the screen is the same at the ends of two
  // ticks that passed within the same wait.
  uint64_t waitsBegun() const { return waitsBegun_; }
  // Called each time virtual time passes from one tick to the next, with the
  // tick that ended (since the start of the run), before that tick's keys.
  void setTickListener(std::function<void(int64_t)> listener) {
    gate_.setTickListener(std::move(listener));
  }
  // Keep a list of every tone queued (off by default, so long runs stay flat).
  void recordTones(bool on) { recordTones_ = on; }
  const std::vector<Tone>& tones() const { return tones_; }

  // Ticks since the start of the run.
  int64_t tick() const { return gate_.tick(); }
  int64_t startCycle() const { return gate_.startCycle(); }

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return gate_.now(); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override {}
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override {}

 private:
  void enterTick(int64_t runTick);  // as the time enters runTick
  void pressKeysOf(int64_t runTick);

  TickGate gate_;
  std::vector<ScriptedKey> keys_;
  size_t nextKey_ = 0;
  std::optional<int64_t> maxTicks_;
  bool waitToTheLimit_ = false;
  uint64_t waitsBegun_ = 0;
  std::optional<uint64_t> maxWaits_;
  bool recordTones_ = false;
  std::vector<Tone> tones_;
  KeyQueue* queue_ = nullptr;
};

}  // namespace vs
