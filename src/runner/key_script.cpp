#include "runner/key_script.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace vs {

std::optional<int64_t> tickOfClockText(const std::string& text) {
  unsigned h, m, s, hh;
  char tail;
  if (text.size() != 11 ||
      std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4 || h > 23 ||
      m > 59 || s > 59 || hh > 99) {
    return std::nullopt;
  }
  const int64_t hundredths = ((static_cast<int64_t>(h) * 60 + m) * 60 + s) * 100 + hh;
  int64_t tick = hundredths * kTimerHz / (100 * kCyclesPerTick);
  return tick < kTicksPerDay ? tick : kTicksPerDay - 1;
}

namespace {

// A comment line, its words after the "#" in `words`. When it is a header
// line ("# NAME VALUE" with a NAME of KeyScriptHeader), reads it into
// `header`; other comments are left alone. Returns an error text for a header
// line that is malformed, repeated or after the first key, else "".
std::string readHeaderLine(std::istringstream& words, bool afterFirstKey, KeyScriptHeader& header) {
  std::string name, value, rest;
  if (!(words >> name) || name != "clock") return "";
  if (afterFirstKey) return "the " + name + " header must come before the first key";
  if (!(words >> value) || (words >> rest)) return "the clock header wants one HH:MM:SS.hh";
  if (header.startTick) return "a second clock header";
  header.startTick = tickOfClockText(value);
  if (!header.startTick) return "bad clock '" + value + "' (want HH:MM:SS.hh)";
  return "";
}

}  // namespace

std::optional<KeyEntry> keyNamed(const std::string& name) {
  struct Named {
    const char* name;
    KeyEntry key;
  };
  static const Named kNames[] = {
      {"Enter", {13, 0}},
      {"Esc", {27, 0}},
      {"Space", {32, 0}},
      {"Backspace", {8, 0}},
      {"Tab", {9, 0}},
      {"Up", {0, scan::kUp}},
      {"Down", {0, scan::kDown}},
      {"Left", {0, scan::kLeft}},
      {"Right", {0, scan::kRight}},
      {"Home", {0, scan::kHome}},
      {"End", {0, scan::kEnd}},
      {"PgUp", {0, scan::kPageUp}},
      {"PgDn", {0, scan::kPageDown}},
      {"Ins", {0, scan::kInsert}},
      {"Del", {0, scan::kDelete}},
  };
  for (const Named& n : kNames) {
    if (name == n.name) return n.key;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int f = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), f);
    if (ec == std::errc() && end == name.data() + name.size() && f >= 1 && f <= 10) {
      return KeyEntry{0, static_cast<char>(scan::kF1 + f - 1)};
    }
  }
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return KeyEntry{name[0], 0};
  return std::nullopt;
}

std::optional<KeyScript> readKeyScript(std::istream& in, std::string& error) {
  KeyScript script;
  std::vector<HeadlessPlatform::ScriptedKey>& keys = script.keys;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::istringstream words(line);
    std::string tickText, keyText, rest;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    if (!(words >> tickText)) continue;
    if (tickText == "#") {
      const std::string why = readHeaderLine(words, !keys.empty(), script.header);
      if (!why.empty()) return fail(why);
      continue;
    }
    if (tickText[0] == '#') continue;
    long long tick = 0;
    auto [end, ec] = std::from_chars(tickText.data(), tickText.data() + tickText.size(), tick);
    if (ec != std::errc() || end != tickText.data() + tickText.size() || tick < 0) {
      return fail("'" + tickText + "' is not a tick number");
    }
    if (!(words >> keyText)) return fail("a key is missing after the tick");
    if (words >> rest && rest[0] != '#') return fail("unexpected '" + rest + "' after the key");
    std::optional<KeyEntry> key = keyNamed(keyText);
    if (!key) return fail("unknown key '" + keyText + "'");
    keys.push_back({tick, *key});
  }
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return script;
}

}  // namespace vs
