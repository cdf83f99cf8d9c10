// Key scripts of the headless runner: one key press a line, "TICK KEY", with
// "#" comments. Comment lines before the first key may be header lines,
// "# NAME VALUE", that say how the script is to be run:
//
//   # clock HH:MM:SS.hh    the time of day the run starts at
//   # start-tick N         the tick of day the run starts in (exact; wins
//                          over the clock line)
//   # version TEXT         the game's version that recorded the run
//   # outcome ENDED score N ticks N
//                          how the recorded run ended (see runner/run_file.h)
//
// and anywhere, check lines, in increasing tick order:
//
//   # check TICK HEX       the screen's checksum (platform/shared/
//                          screen_checksum.h) at the end of tick TICK, or at
//                          the run's end when TICK is the outcome's ticks
#pragma once

#include <cstdint>
#include <istream>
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
  std::optional<int64_t> startTick;  // "# start-tick", else "# clock": the tick of day
  bool exactStart = false;           // startTick came from "# start-tick"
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

// Reads a script. On a bad line (one longer than the bound too) returns
// nothing and sets `error`, which names the line.
std::optional<KeyScript> readKeyScript(std::istream& in, std::string& error);

}  // namespace vs
