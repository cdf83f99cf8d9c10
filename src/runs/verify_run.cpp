/*
 * Judges a recorded run by playing it again without a screen. Text is parsed by verifyRunText and
 * handed to verifyRun, which asks runPictureProblem first and builds the platform, context and
 * verifier only when the answer is empty. The verdict starts as kStatusRefused and keeps that
 * status on each early return, until the verifier's finish replaces it.
 */
#include "runs/verify_run.h"

#include <new>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "runs/quoting.h"
#include "runs/run_check.h"
#include "sequences/sequences.h"

namespace vs {

std::string runPictureProblem(const KeyScriptHeader& run, const TitlePictureLookup& lookup) {
  if (!run.isRun) return "";
  const std::string found = lookup.path.empty() ? "none" : titlePictureChecksum(lookup.path);
  // A run with no picture field and one with an empty field both become "", the case that names no
  // picture.
  const std::string played = run.picture.value_or("");
  const std::string missing = std::string("the title picture ") + kTitlePictureFile +
                              " is not found (" + placesLookedIn(lookup) + ")";
  if (played == "none") {
    // "none" stands for a picture that was not found and also for one found but unreadable, since
    // titlePictureChecksum answers the same word.
    if (found == "none") return "";
    return "the run was played without a title picture, and " + quotePath(lookup.path) + " is one";
  }
  if (played.empty()) {
    if (!lookup.path.empty() || (run.outcome && run.outcome->ended == "error")) return "";
    return "cannot replay the run: " + missing;
  }
  if (lookup.path.empty())
    return "cannot replay the run, played with the title picture " + played + ": " + missing;
  if (found != played) {
    return "the run was played with another title picture (" + played + ") than " +
           quotePath(lookup.path) + " (" + found + ")";
  }
  return "";
}

RunVerdict verifyRunText(std::string_view text, const TitlePictureLookup& picture) {
  RunVerdict v;
  try {
    bool isRun = false;
    std::optional<KeyScript> script = readKeyScriptText(text, v.message, &isRun);
    if (!isRun) {
      // Replaces whatever the reader reported, so text that is no run at all is not described by
      // some later parse error.
      v.message = "not a recorded run: the first line is not '# voidskimmer run'";
      return v;
    }
    if (!script) return v;
    return verifyRun(std::move(*script), picture);
  } catch (const std::bad_alloc&) {
    v.message = "out of memory";
  }
  return v;
}

RunVerdict verifyRun(KeyScript script, const TitlePictureLookup& picture) {
  RunVerdict v;
  try {
    if (!script.header.isRun) {
      v.message = "not a recorded run: the first line is not '# voidskimmer run'";
      return v;
    }
    v.message = runPictureProblem(script.header, picture);
    if (!v.message.empty()) return v;

    HeadlessPlatform platform(script.header.startTick.value_or(kNoonTickOfDay));
    // Only the keys are moved out; the header is still read by the verifier and for the outcome
    // below.
    platform.setKeys(std::move(script.keys));
    Context ctx(platform);
    ctx.titlePicture = picture.path;
    RunVerifier verifier(script.header, ctx.display);
    platform.setMaxTicks(verifier.stopTick());
    platform.setMaxWaits(kMaxReplayWaits);
    platform.setWaitToTheLimit(verifier.waitsToTheEnd());
    // The listener holds references to verifier and platform, which both live until runProgram has
    // returned.
    platform.setTickListener([&](int64_t tick) { verifier.tickEnds(tick, platform.waitsBegun()); });
    const int status = runProgram(ctx);
    if (ctx.endReason == EndReason::kReplayBound) {
      v.message = replayBoundText(platform.tick());
      return v;
    }
    v.status = verifier.finish(ctx, status, platform.tick(), v.message);
    if (v.status == 0) v.outcome = script.header.outcome;
  } catch (const std::bad_alloc&) {
    // Drops anything half filled in, which puts the status back to kStatusRefused.
    v = {};
    v.message = "out of memory";
  }
  return v;
}

}  // namespace vs
