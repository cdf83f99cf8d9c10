// Replaying a recorded run proves it: each check line's checksum against the
// screen at the end of its tick, and the outcome line against how the replay
// ends. The first difference stops the replay with exit status 5.
//
// A run ("# voidskimmer run") ends at its outcome's tick: the replay plays to
// that tick, whatever the game waits for there, and then compares the
// outcome. A plain key script with check or outcome lines is checked as far
// as it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame/context.h"
#include "runs/key_script.h"

namespace vs {

constexpr int kStatusCheckFailed = 5;

class RunVerifier {
 public:
  RunVerifier(const KeyScriptHeader& header, const DisplayState& screen)
      : header_(header), screen_(screen) {}

  // The script is a recorded run, or has check lines or an outcome.
  bool active() const {
    return header_.isRun || !header_.checks.empty() || header_.outcome.has_value();
  }
  // The tick limit of the replay: the outcome's tick for a closed run, the
  // tick after it for a run the game ends itself (to tell one that goes on).
  std::optional<int64_t> stopTick() const;
  // Whether a key wait at the end of the keys waits on to stopTick.
  bool waitsToTheEnd() const { return header_.isRun; }
  // At the end of each tick; throws ProgramExit with status 5 at the first
  // check that differs. `wait` numbers the wait the tick passed in: within
  // one wait the screen does not change.
  void tickEnds(int64_t tick, uint64_t wait);
  // Once the run has ended with `status` at `tick`: checks what is left,
  // sets the verdict's line and returns the exit status (5 on a difference,
  // else the game's own; 0 for a closed run stopped where it was closed).
  int finish(const Context& ctx, int status, int64_t tick, std::string& verdict);

 private:
  [[noreturn]] void differs(std::string message);
  uint64_t checksumNow(uint64_t wait);

  const KeyScriptHeader& header_;
  const DisplayState& screen_;
  size_t next_ = 0;  // the first check not yet compared
  int64_t lastMatched_ = -1;
  std::string failure_;
  std::optional<uint64_t> hashedWait_;  // the wait in which `hashed_` was taken
  uint64_t hashed_ = 0;
};

// Watching a run: where the game leaves the run's recorded checks (an
// edited run plays another game). The watching goes on; the place is told
// once.
class WatchedChecks {
 public:
  explicit WatchedChecks(const KeyScriptHeader& header) : header_(header) {}
  // The game starts again from the run's start (a seek backwards).
  void restart() { next_ = 0; }
  // At the end of each tick: the tick, the first time the screen there
  // differs from the run's check of it (the screen of the run's end aside).
  std::optional<int64_t> tickEnds(int64_t tick, const DisplayState& screen);
  bool left() const { return left_; }

 private:
  const KeyScriptHeader& header_;
  size_t next_ = 0;
  bool left_ = false;
};

}  // namespace vs
