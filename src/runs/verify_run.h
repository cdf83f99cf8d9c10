// Verifying a recorded run within the process, as `voidskimmer-replay --keys
// RUN` does: the run's text is read within the runner's bounds, its title
// picture checked against the one found, and the run replayed to its
// outcome's tick.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runs/key_script.h"
#include "runs/title_picture.h"

namespace vs {

constexpr int kStatusRefused = 2;

struct RunVerdict {
  // 0: verified; 2: refused before replaying; 5: a check or the outcome
  // differs; another: the game's own status or 128 + a signal's number.
  int status = kStatusRefused;
  // The runner's line of the verdict: "replayed exactly: ...", "check
  // failed: ...", or why the run was refused ("line 7: ...").
  std::string message;
  std::optional<RunOutcome> outcome;  // what the run proved, when status is 0
};

RunVerdict verifyRunText(std::string_view text, const TitlePictureLookup& picture);
// The same for a run already read (a script without its first run line is
// refused).
RunVerdict verifyRun(KeyScript script, const TitlePictureLookup& picture);

// Why a run cannot be replayed with the picture `lookup` found, or "": a
// run that names its picture is replayed only with that picture; one that
// does not, only with some picture, unless it ended on the error screen.
std::string runPictureProblem(const KeyScriptHeader& run, const TitlePictureLookup& lookup);

}  // namespace vs
