/*
 * Compares a replay with its recording, first tick by tick and then at the end. While the run goes
 * on, tickEnds works through the header's checks in order, with next_ as the cursor. finish then
 * compares what is left and builds the verdict. Both report through differs, which stores the
 * message in failure_ before it throws, so finish can still report a difference that stopped the
 * run earlier.
 */
#include "runner/run_check.h"

#include <cinttypes>
#include <cstdio>

#include "display/errors.h"
#include "platform/shared/screen_checksum.h"
#include "runner/run_file.h"

namespace vs {

namespace {

// Leading zeros keep the width at 16 digits: 0x1f gives 000000000000001f.
std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string describe(const RunOutcome& o) {
  return o.ended + " with score " + std::to_string(o.score) + " at tick " + std::to_string(o.ticks);
}

}  // namespace

std::optional<int64_t> RunVerifier::stopTick() const {
  if (header_.outcome && header_.outcome->ended == "closed") return header_.outcome->ticks;
  return std::nullopt;
}

// lastMatched_ is -1 until a check matches. A match at tick 600 followed by a difference at 900
// tells the reader that the screens parted between the two. A recording with only an outcome gets
// no such clause.
void RunVerifier::differs(std::string message) {
  if (lastMatched_ >= 0) {
    message += "; the check of tick " + std::to_string(lastMatched_) + " matched";
  } else if (next_ > 0 || !header_.checks.empty()) {
    message += "; no check before it";
  }
  failure_ = message;
  throw ProgramExit{kStatusCheckFailed, EndReason::kCheckFailed};
}

void RunVerifier::tickEnds(int64_t tick) {
  // The checks have to be in rising order of tick: one whose tick has passed stays at next_ and
  // holds back those after it until finish reports it.
  if (next_ >= header_.checks.size() || header_.checks[next_].tick != tick) return;
  // The check of the last tick is of the screen at the run's end.
  if (header_.outcome && header_.outcome->ticks == tick) return;
  const uint64_t here = screenChecksum(screen_);
  const RunCheck& check = header_.checks[next_];
  if (here != check.checksum) {
    differs("the screen at the end of tick " + std::to_string(tick) + " differs from the run (" +
            hex(here) + " here, " + hex(check.checksum) + " recorded)");
  }
  lastMatched_ = tick;
  ++next_;
}

int RunVerifier::finish(const Context& ctx, int status, int64_t tick, bool print) {
  const std::string screen = endReasonText(ctx.endReason);
  // A throw from differs only serves to skip the later comparisons here; the catch keeps it from
  // leaving finish.
  try {
    if (failure_.empty() && status != kStatusCheckFailed) {
      RunOutcome ended = outcomeOf(ctx, tick);
      // A closed recording is cut off by the tick limit when replayed, so that limit counts as
      // "closed" only at exactly the recorded tick.
      const bool stoppedAsClosed = ctx.endReason == EndReason::kTickLimit && stopTick() == tick;
      if (stoppedAsClosed) {
        ended.ended = "closed";
        status = 0;
      } else if (ended.ended == "closed") {
        ended.ended = screen;  // input ended, tick limit: not how any recording ends
      }
      if (next_ < header_.checks.size()) {
        const RunCheck& check = header_.checks[next_];
        if (check.tick != tick) {
          differs("the run ended at tick " + std::to_string(tick) + " (" + screen +
                  "), before its check of tick " + std::to_string(check.tick));
        }
        const uint64_t here = screenChecksum(ctx.display);
        if (here != check.checksum) {
          differs("the screen at the run's end, tick " + std::to_string(tick) +
                  ", differs from the run (" + hex(here) + " here, " + hex(check.checksum) +
                  " recorded)");
        }
        lastMatched_ = tick;
        ++next_;
      }
      if (header_.outcome && !(ended == *header_.outcome)) {
        differs("the run ended " + describe(ended) + ", the recording " +
                describe(*header_.outcome));
      }
    }
  } catch (const ProgramExit&) {
    status = kStatusCheckFailed;
  }
  if (!failure_.empty()) {
    verdict_ = "check failed: " + failure_;
    status = kStatusCheckFailed;
  } else {
    verdict_ = "replayed exactly: " + std::to_string(next_) + " checks matched, ended " +
               describe(outcomeOf(ctx, tick));
  }
  if (print) std::printf("%s\n", verdict_.c_str());
  return status;
}

}  // namespace vs
