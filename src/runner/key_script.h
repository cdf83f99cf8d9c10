// Key scripts of the headless runner: one key press a line, "TICK KEY", with
// "#" comments. Comment lines before the first key may be header lines,
// "# NAME VALUE", that say how the script is to be run:
//
//   # clock HH:MM:SS.hh    the time of day the run starts at
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vs {

// What the header lines of a script said; each field is empty when its line
// is absent.
struct KeyScriptHeader {
  std::optional<int64_t> startTick;  // "# clock": the tick of day that holds it
};

struct KeyScript {
  KeyScriptHeader header;
  std::vector<HeadlessPlatform::ScriptedKey> keys;
};

// The tick of day holding the time of day "HH:MM:SS.hh"; nothing when the
// text is not one.
std::optional<int64_t> tickOfClockText(const std::string& text);

// The key of a key name (Enter, Esc, Space, Backspace, Tab, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10) or of one printable
// character.
std::optional<KeyEntry> keyNamed(const std::string& name);

// Reads a script. On a bad line returns nothing and sets `error`.
std::optional<KeyScript> readKeyScript(std::istream& in, std::string& error);

}  // namespace vs
