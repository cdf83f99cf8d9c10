// Replaying a recorded run proves it: each check line's checksum against the
// screen at the end of its tick, and the outcome line against how the replay
// ends. The first difference stops the replay with exit status 5.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame/context.h"
#include "runner/key_script.h"

namespace vs {

constexpr int kStatusCheckFailed = 5;

class RunVerifier {
 public:
  RunVerifier(const KeyScriptHeader& header, const DisplayState& screen)
      : header_(header), screen_(screen) {}

  // The script is a recorded run: it has check lines or an outcome.
  bool active() const { return !header_.checks.empty() || header_.outcome.has_value(); }
  // Where the replay of a run that was closed must stop.
  std::optional<int64_t> stopTick() const;
  // At the end of each tick; throws ProgramExit with status 5 at the first
  // check that differs.
  void tickEnds(int64_t tick);
  // Once the run has ended with `status` at `tick`: checks what is left,
  // prints the verdict (unless `print` is false) and returns the exit status
  // (5 on a difference, else the game's own; 0 for a closed run stopped
  // where it was closed).
  int finish(const Context& ctx, int status, int64_t tick, bool print = true);
  // The verdict's line, once finished: "replayed exactly: ..." or
  // "check failed: ...".
  const std::string& verdict() const { return verdict_; }

 private:
  [[noreturn]] void differs(std::string message);

  const KeyScriptHeader& header_;
  const DisplayState& screen_;
  size_t next_ = 0;  // the first check not yet compared
  int64_t lastMatched_ = -1;
  std::string failure_;
  std::string verdict_;
};

}  // namespace vs
