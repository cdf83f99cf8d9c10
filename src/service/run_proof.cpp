/*
 * Decides whether a run file's text proves the score it claims. proveRun() goes from the cheap
 * tests to the costly one: size, first line, format, parsing, shape and picture, and then the
 * replay, during which a tick listener feeds the verifier and watches the processor time. A failed
 * step returns through refused(), which leaves `verified` false and gives the reason.
 * runStartTick() reads the start tick alone, for callers that need it before paying for a replay.
 */
#include "service/run_proof.h"

#include <openssl/evp.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <sstream>

#include "game/game.h"
#include "machine/errors.h"
#include "platform/headless/headless_platform.h"
#include "runs/run_check.h"
#include "runs/run_file.h"
#include "runs/verify_run.h"

namespace vs::service {

namespace {

constexpr std::string_view kRunFirstLine = "# voidskimmer run";
// The run format this board reads: a file without a "# format" line is of
// format 1.
constexpr std::string_view kRunFormat = "1";
// How often (in ticks) a replay looks at the CPU time it has taken.
constexpr int64_t kCpuLookEvery = 32;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The value of the "# format" header line, "1" when there is none. Only the
// comment lines before the first key are headers.
std::string runFormat(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, name, value;
    // A blank line is skipped and does not end the headers.
    if (!(words >> first)) continue;
    if (first[0] != '#') break;
    // "# format 2" splits into "#", "format" and "2", and gives "2". The '#' must be a word of its
    // own, so "#format 2" is passed over as a plain comment. A format line with no value gives "",
    // which is not "1" and so is refused.
    if (first == "#" && (words >> name) && name == "format") {
      words >> value;
      return value;
    }
  }
  return std::string(kRunFormat);
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // High half of the byte first: 0xAF becomes "af", and the 32 bytes of a SHA-256 become 64
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The start tick and the key lines, in the order the game is handed them.
std::string gameOf(int64_t startTick, std::vector<HeadlessPlatform::ScriptedKey> keys) {
  // Stable, so keys of one tick keep their order in the file. Files that differ only in how lines
  // of different ticks are ordered give the same text, and so the same digest; swapping two
  // different keys within one tick gives another.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.tick < b.tick; });
  std::string game = "start-tick " + std::to_string(startTick) + "\n";
  for (const auto& k : keys) game += std::to_string(k.tick) + " " + keyName(k.key) + "\n";
  return game;
}

RunProof refused(std::string why) {
  RunProof proof;
  proof.refusal = std::move(why);
  return proof;
}

// Why the run cannot be replayed as a proof, before replaying it; "" when it
// can.
std::string shapeRefusal(const KeyScriptHeader& header, const ReplayLimits& limits) {
  if (!header.exactStart) return "the run has no start-tick line";
  if (!header.outcome) return "the run has no outcome line";
  const int64_t end = header.outcome->ticks;
  if (end > limits.maxTicks) {
    return "the run is longer than the board's " + std::to_string(limits.maxTicks) + " ticks";
  }
  // The last check must lie exactly on the claimed end: for an end of 900, a last check at 880 is
  // refused here and one at 920 just below.
  if (header.checks.empty() || header.checks.back().tick < end) {
    return "the run has no check of its end, tick " + std::to_string(end);
  }
  if (header.checks.back().tick > end) {
    return "the check of tick " + std::to_string(header.checks.back().tick) +
           " lies past the run's end, tick " + std::to_string(end);
  }
  return "";
}

}  // namespace

std::optional<int64_t> runStartTick(std::string_view text) {
  // The reader's error is dropped: the caller learns only that there is no start tick.
  std::string error;
  const std::optional<KeyScript> script = readKeyScriptText(text, error);
  if (!script || !script->header.exactStart) return std::nullopt;
  return script->header.startTick;
}

RunProof proveRun(std::string_view text, const ReplayLimits& limits) {
  if (text.size() > limits.maxRunBytes) {
    return refused("the run is larger than " + std::to_string(limits.maxRunBytes) + " bytes");
  }
  std::string_view firstLine = text.substr(0, text.find('\n'));
  // A file with CRLF line ends leaves a '\r' here, as find() stops at the '\n'.
  if (!firstLine.empty() && firstLine.back() == '\r') firstLine.remove_suffix(1);
  if (firstLine != kRunFirstLine) {
    return refused("not a run file: its first line is not '" + std::string(kRunFirstLine) + "'");
  }
  if (const std::string format = runFormat(text); format != kRunFormat) {
    // The format is the submitter's text, of a length they choose, so the message quotes 20
    // characters at most.
    return refused("unknown run format '" + format.substr(0, 20) + "' (this board reads format " +
                   std::string(kRunFormat) + ")");
  }
  try {
    std::string error;
    std::optional<KeyScript> script = readKeyScriptText(text, error);
    if (!script) return refused("the run file, " + error);
    const KeyScriptHeader& header = script->header;
    if (std::string why = shapeRefusal(header, limits); !why.empty()) return refused(why);
    if (std::string why = runPictureProblem(header, limits.picture); !why.empty()) {
      return refused(why);
    }

    RunProof proof;
    proof.startTick = *header.startTick;
    // Must come before setKeys() below, which moves the keys out of the script. `header` stays
    // usable after that move, as it refers to another member.
    proof.gameDigest = sha256Hex(gameOf(proof.startTick, script->keys));

    HeadlessPlatform platform(proof.startTick);
    platform.setKeys(std::move(script->keys));
    auto ctx = std::make_unique<Context>(platform);
    ctx->titlePicture = limits.picture.path;
    RunVerifier verifier(header, ctx->display);
    // A closed run stops where it was closed; any other ends by itself in its
    // last tick, or not at all.
    platform.setMaxTicks(verifier.stopTick().value_or(header.outcome->ticks + 1));
    platform.setWaitToTheLimit(verifier.waitsToTheEnd());
    platform.setMaxWaits(kMaxReplayWaits);
    // The thread's clock has been running since the worker started and includes its earlier
    // replays, so the limit is the present reading plus the allowance. Time spent waiting is not
    // counted.
    const double cpuLimit = threadCpuSeconds() + limits.maxCpuSeconds;
    bool outOfTime = false;
    platform.setTickListener([&](int64_t tick) {
      verifier.tickEnds(tick, platform.waitsBegun());
      // Looks at ticks 0, 32, 64 and so on, so a replay can pass its limit by the work of up to 32
      // ticks before it is stopped.
      if (tick % kCpuLookEvery == 0 && threadCpuSeconds() > cpuLimit) {
        // Set before the throw, as the flag is what tells this exit from the others once
        // runProgram() has returned.
        outOfTime = true;
        throw ProgramExit{kStatusCheckFailed, EndReason::kTickLimit};
      }
    });
    const int status = runProgram(*ctx);
    if (outOfTime) {
      std::ostringstream seconds;
      seconds << limits.maxCpuSeconds;
      return refused("the replay took more than the board's " + seconds.str() +
                     " seconds of processor time");
    }
    if (ctx->endReason == EndReason::kReplayBound) return refused(replayBoundText(platform.tick()));
    std::string verdict;
    verifier.finish(*ctx, status, platform.tick(), verdict);
    // The opening words of the verdict decide, so a change to that wording in the verifier must be
    // made here too, or good runs are refused.
    if (verdict.rfind("replayed exactly", 0) != 0) return refused(verdict);
    proof.outcome = outcomeOf(*ctx, platform.tick());
    if (proof.outcome.score <= 0) {
      return refused("the run scored " + std::to_string(proof.outcome.score) +
                     ": only a score above 0 enters the board");
    }
    proof.verified = true;
    return proof;
  } catch (const std::bad_alloc&) {
    // Only a lack of memory becomes a refusal. Other exceptions leave through the pool's future
    // and surface in the request that waits for it.
    return refused("the run cannot be replayed: out of memory");
  }
}

}  // namespace vs::service
