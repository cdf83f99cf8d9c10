// Key scripts of the headless runner: one key press a line, "TICK KEY".
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vs {

// The key of a key name (Enter, Esc, Space, Backspace, Tab, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10) or of one printable
// character.
std::optional<KeyEntry> keyNamed(const std::string& name);

// Reads a script. On a bad line returns nothing and sets `error`.
std::optional<std::vector<HeadlessPlatform::ScriptedKey>> readKeyScript(std::istream& in,
                                                                        std::string& error);

}  // namespace vs
