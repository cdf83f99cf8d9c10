/*
 * Collects a game into a RunFile and writes that as text. RunRecorder gathers keys and periodic
 * checks in run_, and finish adds the version, the outcome and usually a last check; formatRunFile
 * then merges keys and checks by tick. outcomeOf is also what the verifier uses, so recording and
 * replay name their endings by the same rules.
 */
#include "runs/run_file.h"

#include <cinttypes>
#include <cstdio>

#include "runs/key_script.h"
#include "runs/screen_checksum.h"

namespace vs {

const char* gameVersion() {
  return VS_VERSION;
}

// Any end reason other than game over or the error screen comes out as "closed", a tick limit
// included; RunVerifier::finish tells those apart.
RunOutcome outcomeOf(const Context& ctx, int64_t tick) {
  RunOutcome o;
  o.score = ctx.world.score;
  o.ticks = tick;
  if (ctx.endReason == EndReason::kGameOver) {
    if (ctx.world.shipStatus == kShipDestroyed) {
      o.ended = "destroyed";
    } else {
      // The fifteenth hit starts the end countdown (and clears the count).
      o.ended = ctx.world.endCountdown > 0 ? "cleared" : "quit";
    }
  } else if (ctx.endReason == EndReason::kErrorScreen) {
    o.ended = "error";
  } else {
    o.ended = "closed";
  }
  return o;
}

// Splits hundredths of a second since midnight: 4320000 / 360000 gives 12 hours with nothing left
// over, so "12:00:00.00".
std::string clockTextOfTick(int64_t tickOfDay) {
  const int64_t hundredths = hundredthsOfTickStart(tickOfDay);
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", static_cast<int>(hundredths / 360000),
                static_cast<int>(hundredths / 6000 % 60), static_cast<int>(hundredths / 100 % 60),
                static_cast<int>(hundredths % 100));
  return text;
}

std::string formatRunFile(const RunFile& run) {
  std::string out = "# voidskimmer run\n";
  out += "# format " + std::to_string(kRunFormat) + "\n";
  out += "# version " + run.version + "\n";
  if (!run.picture.empty()) out += "# picture " + run.picture + "\n";
  out += "# start-tick " + std::to_string(run.startTick) + "\n";
  out += "# clock " + clockTextOfTick(run.startTick) + "\n";
  if (run.outcome) {
    out += "# outcome " + run.outcome->ended + " score " + std::to_string(run.outcome->score) +
           " ticks " + std::to_string(run.outcome->ticks) + "\n";
  }
  size_t check = 0;
  // The comparison is strict, so a key of tick 256 is written before the check of tick 256, which
  // is of the screen at that tick's end. Both lists must be in tick order, as check only moves
  // forward.
  const auto checksUpTo = [&](int64_t tick) {
    for (; check < run.checks.size() && run.checks[check].tick < tick; ++check) {
      char line[64];
      std::snprintf(line, sizeof line, "# check %" PRId64 " %016" PRIx64 "\n",
                    run.checks[check].tick, run.checks[check].checksum);
      out += line;
    }
  };
  for (const HeadlessPlatform::ScriptedKey& k : run.keys) {
    checksUpTo(k.tick);
    out += std::to_string(k.tick) + " " + keyName(k.key) + "\n";
  }
  checksUpTo(INT64_MAX);
  return out;
}

void RunRecorder::tickEnds(int64_t tick, const DisplayState& screen) {
  if (tick % kCheckEvery == 0) run_.checks.push_back({tick, screenChecksum(screen)});
}

// Changes run_ and may append a check, so call it once for a recording.
const RunFile& RunRecorder::finish(const Context& ctx, int64_t tick, bool withinTick) {
  run_.version = gameVersion();
  run_.outcome = outcomeOf(ctx, withinTick ? tick + 1 : tick);
  if (!withinTick) run_.checks.push_back({tick, screenChecksum(ctx.display)});
  return run_;
}

RunFile RunRecorder::closedNow(const Context& ctx, int64_t tick) const {
  // The game draws nothing more in its wait: the screen of now is the one
  // its tick ends with, and the next one starts with.
  RunRecorder copy = *this;
  // Works on the copy, so the recording itself gains nothing. Closed in tick 256, the run gets
  // checks 256 and 257 of the same screen and an outcome at 257.
  copy.tickEnds(tick, ctx.display);
  RunFile run = copy.finish(ctx, tick + 1);
  run.outcome->ended = "closed";
  return run;
}

}  // namespace vs
