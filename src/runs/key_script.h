// Key scripts of the headless runner: one key press a line, "TICK KEY", with
// "#" comments. A script whose first line is "# voidskimmer run" is a
// recorded run (runs/run_file.h); any other is a plain key script. Comment
// lines before the first key may be header lines, "# NAME VALUE", that say
// how the script is to be run:
//
//   # format N             the run file's format (1; a run without the line
//                          is format 1)
//   # picture HEX          the checksum of the title picture the run was
//                          played with (titlePictureChecksum), or "none"
//   # clock HH:MM:SS.hh    the time of day the run starts at
//   # start-tick N         the tick of day the run starts in (exact; wins
//                          over the clock line)
//   # version TEXT         the game's version that recorded the run
//   # outcome ENDED score N ticks N
//                          how the recorded run ended (see runs/run_file.h)
//
// and anywhere, check lines, in increasing tick order:
//
//   # check TICK HEX       the screen's checksum (platform/shared/
//                          screen_checksum.h) at the end of tick TICK, or at
//                          the run's end when TICK is the outcome's ticks
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vs {

// What the header lines of a script said; each field is empty when its line
// is absent.
struct RunOutcome {
  std::string ended;  // cleared, destroyed, quit, error, closed
  int score = 0;
  int64_t ticks = 0;  // the tick the run ended in
  bool operator==(const RunOutcome&) const = default;
};

struct RunCheck {
  int64_t tick;
  uint64_t checksum;
};

struct KeyScriptHeader {
  bool isRun = false;  // the first line is "# voidskimmer run"
  std::optional<int64_t> format;
  std::optional<std::string> picture;  // 16 hex digits, or "none"
  std::optional<int64_t> startTick;    // "# start-tick", else "# clock": the tick of day
  bool exactStart = false;             // startTick came from "# start-tick"
  bool sawClock = false;
  std::optional<std::string> version;
  std::optional<RunOutcome> outcome;
  std::vector<RunCheck> checks;
};

struct KeyScript {
  KeyScriptHeader header;
  std::vector<HeadlessPlatform::ScriptedKey> keys;
};

// The tick of day holding the time of day "HH:MM:SS.hh"; nothing when the
// text is not one.
std::optional<int64_t> tickOfClockText(std::string_view text);

// The key of a key name (Enter, Esc, Space, Backspace, Tab, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10) or of one printable
// character; "code-N" (N 1..255) and "scan-N" (N 0..255) name any other key by its
// character code, or by its scan code for a key without one.
std::optional<KeyEntry> keyNamed(const std::string& name);
// The name keyNamed reads back as `key`.
std::string keyName(KeyEntry key);

// The longest line a key script may have, without its line end.
constexpr size_t kMaxKeyScriptLineBytes = 4096;
// The bounds of a script, so that any script read replays within seconds
// and in little memory: the last tick a key, a check or an outcome may name
// (20,000,000 ticks are about twelve days of the game's time), how many key
// lines and check lines (one every 64th tick of the longest run, and the
// end's) it may hold, and its size.
constexpr int64_t kMaxScriptTick = 20'000'000;
constexpr size_t kMaxKeyLines = 1'000'000;
constexpr size_t kMaxCheckLines = kMaxScriptTick / 64 + 2;
constexpr int64_t kMaxKeyScriptBytes = int64_t{64} << 20;
// The most waits a replay lets the game begin. A tick that passes within a
// long wait (a key wait, the closing screen) costs next to nothing, but each
// frame of play waits once or more and costs tens of microseconds: this
// bound keeps any replay, whatever its keys, within about ten seconds (a
// whole cleared level begins some thousands).
constexpr uint64_t kMaxReplayWaits = 250'000;
// Why a replay stopped at `tick` on kMaxReplayWaits.
std::string replayBoundText(int64_t tick);
// The run file formats this runner reads.
constexpr int64_t kRunFormat = 1;

// Reads a script as its bytes come, a line at a time: a line is held until
// its end comes, and no longer than the bound, so that an endless input is
// refused at once. On a bad line (one longer than the bound too), or a
// script beyond the bounds, or a run that is not whole (no outcome line, a
// format unknown, a check past its end), the script is refused, with an
// error that names the line where there is one.
class KeyScriptReader {
 public:
  // The next bytes of the script; false once it is refused.
  bool take(std::string_view bytes);
  // The input's end: the script, or nothing and `error` set.
  std::optional<KeyScript> finish(std::string& error);
  // Whether the first line said the script is a run, even when it is refused.
  bool isRun() const { return script_.header.isRun; }

 private:
  void endLine(bool withEnd);
  bool withinBytes();
  bool refuse(const std::string& why);

  KeyScript script_;
  std::string line_;  // the line begun, without its end
  int64_t bytesRead_ = 0;
  long long lineNumber_ = 0;
  std::string error_;
};

// Reads a script. On a bad line (one longer than the bound too), or a
// script beyond the bounds, or a run that is not whole (no outcome line, a
// format unknown, a check past its end), returns nothing and sets `error`,
// which names the line where there is one. `isRun` tells, when given,
// whether the first line said the script is a run, even when it is refused.
std::optional<KeyScript> readKeyScriptText(std::string_view text, std::string& error,
                                           bool* isRun = nullptr);

}  // namespace vs
