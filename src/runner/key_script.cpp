/*
 * Turns the text of a key script into a KeyScript and translates key names to key entries and
 * back. readKeyScript takes the input a line at a time: a line whose first word is a lone # goes
 * to readHeaderLine, which passes check and outcome lines to readers of their own, and a key line
 * goes through keyNamed. Those header readers answer with an error text, empty for success, and
 * readKeyScript puts the line number before it. The first error ends the read, and no partial
 * script is returned.
 */
#include "runner/key_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string_view>

#include "runner/messages.h"

namespace vs {

std::optional<int64_t> tickOfClockText(std::string_view text) {
  // Exactly two digits each, nothing else: no signs, blanks or short fields.
  constexpr std::string_view kShape = "00:00:00.00";
  if (text.size() != kShape.size()) return std::nullopt;
  int fields[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0') {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      // Each field and the separator after it span three characters, so i / 3 picks the field:
      // positions 0 and 1 go to the hours, 3 and 4 to the minutes, 9 and 10 to the hundredths.
      fields[i / 3] = fields[i / 3] * 10 + (text[i] - '0');
    } else if (text[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  const auto [h, m, s, hh] = fields;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return tickOfDayForHundredths(((static_cast<int64_t>(h) * 60 + m) * 60 + s) * 100 + hh);
}

namespace {

// Reads a decimal count into `out`; false when the text is not one.
bool readCount(const std::string& text, int64_t& out) {
  // Fifteen digits fit in int64_t. from_chars accepts a minus sign, hence the test for a negative
  // below; out may have been written even when the answer is false.
  if (text.empty() || text.size() > 15) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// "# check TICK HEX", its words after "check" in `words`.
std::string readCheckLine(std::istringstream& words, KeyScriptHeader& header) {
  std::string tickText, hexText, rest;
  RunCheck check{};
  if (!(words >> tickText >> hexText) || (words >> rest) || !readCount(tickText, check.tick) ||
      hexText.empty() || hexText.size() > 16) {
    return "a check line wants '# check TICK HEX'";
  }
  auto [end, ec] =
      std::from_chars(hexText.data(), hexText.data() + hexText.size(), check.checksum, 16);
  // Sixteen hex digits fill the 64 bits exactly, so the length test above rules out overflow.
  // from_chars takes no 0x prefix: it reads the 0, stops at the x, and the end test refuses the
  // word.
  if (ec != std::errc() || end != hexText.data() + hexText.size()) {
    return "bad checksum " + quoteExcerpt(hexText) + " (want up to 16 hex digits)";
  }
  if (!header.checks.empty() && header.checks.back().tick >= check.tick) {
    return "the check of tick " + tickText + " comes after the check of tick " +
           std::to_string(header.checks.back().tick);
  }
  header.checks.push_back(check);
  return "";
}

// "# outcome ENDED score N ticks N", its words after "outcome" in `words`.
std::string readOutcome(std::istringstream& words, KeyScriptHeader& header) {
  static const char* const kEndings[] = {"cleared", "destroyed", "quit", "error", "closed"};
  std::string scoreWord, ticksWord, scoreText, ticksText, rest;
  RunOutcome o;
  int64_t score = 0;
  const bool shaped = (words >> o.ended >> scoreWord >> scoreText >> ticksWord >> ticksText) &&
                      !(words >> rest) && scoreWord == "score" && ticksWord == "ticks";
  bool negative = false;
  // readCount refuses negatives, so the sign is taken off first and put back below. The bound of
  // 32768 lets -32768 through, the lowest 16-bit value.
  if (shaped && scoreText.size() > 1 && scoreText[0] == '-') {
    negative = true;
    scoreText.erase(0, 1);
  }
  if (!shaped || !readCount(scoreText, score) || score > 32768 || !readCount(ticksText, o.ticks)) {
    return "an outcome line wants '# outcome ENDED score N ticks N'";
  }
  o.score = static_cast<int>(negative ? -score : score);
  if (std::find(std::begin(kEndings), std::end(kEndings), o.ended) == std::end(kEndings)) {
    return "unknown ending " + quoteExcerpt(o.ended) +
           " (cleared, destroyed, quit, error or closed)";
  }
  header.outcome = o;
  return "";
}

// A comment line, its words after the "#" in `words`. When it is a header
// line ("# NAME VALUE" with a NAME of KeyScriptHeader) or a check line, reads
// it into `header`; other comments are left alone. Returns an error text for
// a header line that is malformed, repeated or after the first key, else "".
std::string readHeaderLine(std::istringstream& words, bool afterFirstKey, KeyScriptHeader& header) {
  std::string name, value, rest;
  if (!(words >> name)) return "";
  // Checks are handled before the test for the first key because they may stand among the keys;
  // the other headers may not.
  if (name == "check") return readCheckLine(words, header);
  if (name != "clock" && name != "start-tick" && name != "version" && name != "outcome") {
    return "";
  }
  if (afterFirstKey) return "the " + name + " header must come before the first key";
  if (name == "outcome") {
    if (header.outcome) return "a second outcome header";
    return readOutcome(words, header);
  }
  if (!(words >> value) || (words >> rest)) {
    if (name == "version") return "the version header wants one word";
    if (name == "start-tick") return "the start-tick header wants one tick of day";
    return "the clock header wants one HH:MM:SS.hh";
  }
  if (name == "version") {
    if (header.version) return "a second version header";
    header.version = value;
    return "";
  }
  if (name == "start-tick") {
    int64_t tick = 0;
    if (header.exactStart) return "a second start-tick header";
    if (!readCount(value, tick) || tick >= kTicksPerDay) {
      return "bad start-tick " + quoteExcerpt(value) + " (want 0.." +
             std::to_string(kTicksPerDay - 1) + ")";
    }
    header.startTick = tick;
    header.exactStart = true;
    return "";
  }
  if (header.sawClock) return "a second clock header";
  header.sawClock = true;
  const std::optional<int64_t> tick = tickOfClockText(value);
  if (!tick) return "bad clock " + quoteExcerpt(value) + " (want HH:MM:SS.hh)";
  // A start-tick line wins in either order: read later it overwrites startTick, read earlier it
  // has set exactStart and the clock is only checked for its form.
  if (!header.exactStart) header.startTick = tick;
  return "";
}

struct NamedKey {
  const char* name;
  KeyEntry key;
};
// A key with a character code has scan 0 here, and the others have code 0. Space needs a name
// because the words of a script line are split at blanks.
constexpr NamedKey kNamedKeys[] = {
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

// The number 0..255 of "PREFIX-N".
std::optional<int> numberAfter(const std::string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  int n = 0;
  auto [end, ec] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size() || n < 0 || n > 255) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<KeyEntry> keyNamed(const std::string& name) {
  for (const NamedKey& n : kNamedKeys) {
    if (name == n.name) return n.key;
  }
  // F alone is too short for this branch and is read as the letter below. F11 passes the length
  // test but not the range, and matches nothing further down.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int f = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), f);
    if (ec == std::errc() && end == name.data() + name.size() && f >= 1 && f <= 10) {
      return KeyEntry{0, static_cast<char>(scan::kF1 + f - 1)};
    }
  }
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return KeyEntry{name[0], 0};
  // Code 0 is refused because it marks a key that has only a scan code.
  if (const auto code = numberAfter(name, "code-"); code && *code > 0) {
    return KeyEntry{static_cast<char>(*code), 0};
  }
  if (const auto scanCode = numberAfter(name, "scan-")) {
    return KeyEntry{0, static_cast<char>(*scanCode)};
  }
  return std::nullopt;
}

std::string keyName(KeyEntry key) {
  for (const NamedKey& n : kNamedKeys) {
    if (key.code == n.key.code && key.scan == n.key.scan) return n.name;
  }
  // char may be signed: without the cast, code 200 could be -56 and come out as code--56, which
  // keyNamed refuses.
  const auto code = static_cast<uint8_t>(key.code);
  const auto scanCode = static_cast<uint8_t>(key.scan);
  if (code == 0 && scanCode >= scan::kF1 && scanCode < scan::kF1 + 10) {
    return std::string(1, 'F').append(std::to_string(scanCode - scan::kF1 + 1));
  }
  if (code > 32 && code < 127) return std::string(1, key.code);
  // With both numbers zero the name is scan-0, which keyNamed accepts.
  return std::string(code != 0 ? "code-" : "scan-")
      .append(std::to_string(code != 0 ? code : scanCode));
}

std::optional<KeyScript> readKeyScript(std::istream& in, std::string& error) {
  KeyScript script;
  std::vector<HeadlessPlatform::ScriptedKey>& keys = script.keys;
  // Room for one byte more than a line may hold, and the terminating zero: a
  // longer line fills it and stops the read there.
  char buffer[kMaxKeyScriptLineBytes + 3];
  long long lineNumber = 0;
  for (;;) {
    in.getline(buffer, sizeof buffer);
    // An empty line still counts its line end in gcount, so zero bytes at the end of input means
    // there is no further line.
    if (in.gcount() == 0 && in.eof()) break;
    ++lineNumber;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return std::nullopt;
    };
    if (in.bad()) break;
    // The bytes stored, without the line end when one was read.
    auto length = static_cast<size_t>(in.gcount());
    // gcount includes the line end that getline removed. A last line without one stops at the end
    // of input instead, and nothing is taken off.
    if (!in.eof() && !in.fail() && length > 0) --length;
    if ((in.fail() && !in.eof()) || length > kMaxKeyScriptLineBytes) {
      return fail("longer than " + std::to_string(kMaxKeyScriptLineBytes) + " bytes");
    }
    std::istringstream words(std::string(buffer, length));
    std::string tickText, keyText, rest;
    if (!(words >> tickText)) continue;
    if (tickText == "#") {
      const std::string why = readHeaderLine(words, !keys.empty(), script.header);
      if (!why.empty()) return fail(why);
      continue;
    }
    if (tickText[0] == '#') continue;
    long long tick = 0;
    // from_chars reports a number too large for long long as an error, so no length limit is
    // needed here.
    auto [end, ec] = std::from_chars(tickText.data(), tickText.data() + tickText.size(), tick);
    if (ec != std::errc() || end != tickText.data() + tickText.size() || tick < 0) {
      return fail(quoteExcerpt(tickText) + " is not a tick number");
    }
    if (!(words >> keyText)) return fail("a key is missing after the tick");
    // A trailing comment is allowed, as in 120 Up # turn. The key itself is read before this test,
    // so 120 # presses the # key.
    if (words >> rest && rest[0] != '#') {
      return fail("unexpected " + quoteExcerpt(rest) + " after the key");
    }
    std::optional<KeyEntry> key = keyNamed(keyText);
    if (!key) return fail("unknown key " + quoteExcerpt(keyText));
    keys.push_back({tick, *key});
  }
  if (in.bad()) {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return std::nullopt;
  }
  return script;
}

}  // namespace vs
