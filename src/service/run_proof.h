// A run file proved by replaying it in the process with the game's own core:
// its keys from its start tick, with the board's title picture, must give every check line and the outcome it claims. What is
// recorded of a run is what the replay gave, never what its header says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runs/key_script.h"
#include "runs/title_picture.h"

namespace vs::service {

struct ReplayLimits {
  size_t maxRunBytes = 64 * 1024;
  int64_t maxTicks = 400000;  // about six hours of the game's time
  double maxCpuSeconds = 10;  // of the replaying thread
  // The title picture the board replays with, found as the runner finds it;
  // a run played with another is refused before replaying.
  TitlePictureLookup picture = findTitlePicture();
};

struct RunProof {
  bool verified = false;
  // Why the run was refused, in the replay tool's words where the replay
  // found it ("check failed: ..."); empty when verified.
  std::string refusal;
  RunOutcome outcome;  // how the replay ended: ending, score, ticks
  int64_t startTick = 0;
  // The game the run is: its start tick and key lines, as a SHA-256 in hex.
  // Two runs of one game have the same.
  std::string gameDigest;
};

// Replays `text` within `limits`. Safe to call on several threads at once:
// each replay has a context of its own.
RunProof proveRun(std::string_view text, const ReplayLimits& limits);

// The tick of day the run says it starts in (its start-tick line), without
// replaying it; nothing when it says none or does not read.
std::optional<int64_t> runStartTick(std::string_view text);

}  // namespace vs::service
