/*
 * Compares a replay with its recording while it runs and once more when it is over.
 * RunVerifier::tickEnds takes the recorded checks in order through next_, and finish settles the
 * check and the outcome that belong to the final tick. A difference goes through differs, which
 * keeps the message in failure_ and throws; finish catches its own throws and turns the result
 * into a verdict line and an exit status. WatchedChecks makes the same comparison for a viewer,
 * but reports the tick instead of stopping.
 */
#include "runs/run_check.h"

#include <cinttypes>
#include <cstdio>

#include "machine/errors.h"
#include "runs/run_file.h"
#include "runs/screen_checksum.h"

namespace vs {

namespace {

std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string describe(const RunOutcome& o) {
  return o.ended + " with score " + std::to_string(o.score) + " at tick " + std::to_string(o.ticks);
}

}  // namespace

// A run the game ends itself gets one tick more than its outcome: with an outcome at tick 762 the
// limit is 763, and reaching 763 shows that the replay went on too long. A plain script with such
// an outcome gets no limit from here.
std::optional<int64_t> RunVerifier::stopTick() const {
  if (!header_.outcome) return std::nullopt;
  if (header_.outcome->ended == "closed") return header_.outcome->ticks;
  if (header_.isRun) return header_.outcome->ticks + 1;
  return std::nullopt;
}

// hashedWait_ starts without a value, so the first call hashes whatever the number is. The caller
// must pass a new number once the screen may have changed, or an old checksum is compared.
uint64_t RunVerifier::checksumNow(uint64_t wait) {
  if (hashedWait_ != wait) {
    hashed_ = screenChecksum(screen_);
    hashedWait_ = wait;
  }
  return hashed_;
}

void RunVerifier::differs(std::string message) {
  if (lastMatched_ >= 0) {
    message += "; the check of tick " + std::to_string(lastMatched_) + " matched";
  } else if (next_ > 0 || !header_.checks.empty()) {
    message += "; no check before it";
  }
  // Set before the throw, so that finish, called after the replay was stopped, finds the message
  // and skips its own comparisons.
  failure_ = message;
  throw ProgramExit{kStatusCheckFailed, EndReason::kCheckFailed};
}

void RunVerifier::tickEnds(int64_t tick, uint64_t wait) {
  if (next_ >= header_.checks.size() || header_.checks[next_].tick != tick) return;
  // The check of the last tick is of the screen at the run's end.
  if (header_.outcome && header_.outcome->ticks == tick) return;
  const uint64_t here = checksumNow(wait);
  const RunCheck& check = header_.checks[next_];
  if (here != check.checksum) {
    differs("the screen at the end of tick " + std::to_string(tick) + " differs from the run (" +
            hex(here) + " here, " + hex(check.checksum) + " recorded)");
  }
  lastMatched_ = tick;
  ++next_;
}

int RunVerifier::finish(const Context& ctx, int status, int64_t tick, std::string& verdict) {
  const std::string screen = endReasonText(ctx.endReason);
  try {
    if (failure_.empty() && status != kStatusCheckFailed) {
      RunOutcome ended = outcomeOf(ctx, tick);
      // Reaching the limit means two things: for a closed run it is the expected end, for the
      // others it is a difference.
      const bool atStop = ctx.endReason == EndReason::kTickLimit && stopTick() == tick;
      const bool stoppedAsClosed = atStop && header_.outcome->ended == "closed";
      if (stoppedAsClosed) {
        ended.ended = "closed";
        status = 0;
      } else if (ended.ended == "closed") {
        ended.ended = screen;  // input ended, tick limit: not how any recording ends
      }
      if (atStop && !stoppedAsClosed) {
        differs("the game had not ended at tick " + std::to_string(header_.outcome->ticks) +
                ", where the recording " + describe(*header_.outcome));
      }
      if (next_ < header_.checks.size()) {
        const RunCheck& check = header_.checks[next_];
        // A check still pending must be of the final tick, since a check of a later tick means the
        // replay ended too early.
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
    verdict = "check failed: " + failure_;
    return kStatusCheckFailed;
  }
  if (status == 3 || status == 4) {
    // A script's keys ran out, or its limit came: checked as far as it went.
    verdict = std::to_string(next_) + " checks matched, then " + screen + " at tick " +
              std::to_string(tick);
    return status;
  }
  verdict = "replayed exactly: " + std::to_string(next_) + " checks matched, ended " +
            describe(outcomeOf(ctx, tick));
  return status;
}

// A matched check is not stepped over here but by the loop of a later tick. left_ outlives
// restart, so a seek backwards does not report the place again.
std::optional<int64_t> WatchedChecks::tickEnds(int64_t tick, const DisplayState& screen) {
  const std::vector<RunCheck>& checks = header_.checks;
  while (next_ < checks.size() && checks[next_].tick < tick) ++next_;
  if (left_ || next_ >= checks.size() || checks[next_].tick != tick) return std::nullopt;
  if (header_.outcome && header_.outcome->ticks == tick) return std::nullopt;  // the end's screen
  if (screenChecksum(screen) == checks[next_].checksum) return std::nullopt;
  left_ = true;
  return tick;
}

}  // namespace vs
