/*
 * Parses key scripts and recorded runs from text arriving in pieces, and translates between key
 * names and key codes. KeyScriptReader joins the pieces into lines and passes each to
 * readScriptLine, which adds either a key or, through readHeaderLine, header data to the one
 * KeyScript being built. The line readers return an empty string for success or the reason for
 * refusal; refuse prefixes the line number and stores it in error_, and from then on a non-empty
 * error_ stops the reading. Callers feed take, then call finish once, which also checks the rules
 * that need the whole script.
 */
#include "runs/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "runs/quoting.h"

namespace vs {

std::optional<int64_t> tickOfClockText(std::string_view text) {
  // Exactly two digits each, nothing else: no signs, blanks or short fields.
  constexpr std::string_view kShape = "00:00:00.00";
  if (text.size() != kShape.size()) return std::nullopt;
  int fields[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0') {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      // The shape repeats every three characters, so i / 3 picks the field: positions 0 and 1 are
      // hours, 3 and 4 minutes, 6 and 7 seconds, 9 and 10 hundredths.
      fields[i / 3] = fields[i / 3] * 10 + (text[i] - '0');
    } else if (text[i] != kShape[i]) {
      return std::nullopt;
    }
  }
  const auto [h, m, s, hh] = fields;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  // 01:02:03.04 becomes 372304 hundredths of a second, which is then turned into a tick.
  // Hundredths need no range test, as two digits cannot pass 99.
  return tickOfDayForHundredths(((static_cast<int64_t>(h) * 60 + m) * 60 + s) * 100 + hh);
}

namespace {

// Reads a decimal count into `out`; false when the text is not one (or is
// beyond 64 bits).
bool readCount(const std::string& text, int64_t& out) {
  // from_chars takes a minus sign itself, so "-0" would pass the test for out >= 0 without this
  // line.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::string replayBoundText(int64_t tick) {
  return "the run waits more than " + std::to_string(kMaxReplayWaits) + " times by tick " +
         std::to_string(tick) + ", more than a replay plays";
}

namespace {

// "" when `tick` is within the ticks a replay plays, else why not.
std::string beyondBound(int64_t tick) {
  if (tick <= kMaxScriptTick) return "";
  return "tick " + std::to_string(tick) + " is past the last tick a replay plays (" +
         std::to_string(kMaxScriptTick) + ")";
}

// A line's words, split at blanks (those of the C locale's isspace).
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}
  // The next word into `word`; false when none is left.
  bool next(std::string& word) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const size_t begin = rest_.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
      rest_ = {};
      return false;
    }
    // The last word may have no blank after it; find_first_of then gives npos, and min puts the
    // end at the end of the line.
    const size_t end = std::min(rest_.find_first_of(kBlanks, begin), rest_.size());
    word.assign(rest_.substr(begin, end - begin));
    rest_.remove_prefix(end);
    return true;
  }
  template <class... More>
  bool next(std::string& word, More&... more) {
    // Words are filled from left to right and reading stops at the first one missing; the ones
    // before it are already consumed.
    return next(word) && next(more...);
  }

 private:
  std::string_view rest_;
};

// "# check TICK HEX", its words after "check" in `words`.
std::string readCheckLine(Words& words, KeyScriptHeader& header) {
  std::string tickText, hexText, rest;
  RunCheck check{};
  // Two words must be there and a third must not. At most 16 digits keeps the checksum within 64
  // bits.
  if (!words.next(tickText, hexText) || words.next(rest) || !readCount(tickText, check.tick) ||
      hexText.empty() || hexText.size() > 16) {
    return "a check line wants '# check TICK HEX'";
  }
  if (std::string beyond = beyondBound(check.tick); !beyond.empty()) return beyond;
  if (header.checks.size() >= kMaxCheckLines) {
    return "more than " + std::to_string(kMaxCheckLines) + " check lines";
  }
  auto [end, ec] =
      std::from_chars(hexText.data(), hexText.data() + hexText.size(), check.checksum, 16);
  if (ec != std::errc() || end != hexText.data() + hexText.size()) {
    return "bad checksum " + quoteExcerpt(hexText) + " (want up to 16 hex digits)";
  }
  // Ticks must rise strictly, so a repeated tick is refused too; runProblem relies on this order
  // when it looks only at the last check.
  if (!header.checks.empty() && header.checks.back().tick >= check.tick) {
    return "the check of tick " + tickText + " comes after the check of tick " +
           std::to_string(header.checks.back().tick);
  }
  header.checks.push_back(check);
  return "";
}

// "# outcome ENDED score N ticks N", its words after "outcome" in `words`.
std::string readOutcome(Words& words, KeyScriptHeader& header) {
  static const char* const kEndings[] = {"cleared", "destroyed", "quit", "error", "closed"};
  std::string scoreWord, ticksWord, scoreText, ticksText, rest;
  RunOutcome o;
  int64_t score = 0;
  const bool shaped = words.next(o.ended, scoreWord, scoreText, ticksWord, ticksText) &&
                      !words.next(rest) && scoreWord == "score" && ticksWord == "ticks";
  bool negative = false;
  // readCount refuses signs, so one minus is taken off here and put back below. A lone "-" or a
  // "--5" still fails there.
  if (shaped && scoreText.size() > 1 && scoreText[0] == '-') {
    negative = true;
    scoreText.erase(0, 1);
  }
  if (!shaped || !readCount(scoreText, score) || !readCount(ticksText, o.ticks)) {
    return "an outcome line wants '# outcome ENDED score N ticks N'";
  }
  if (negative) score = -score;
  // The game keeps its score in 16 bits.
  if (score < INT16_MIN || score > INT16_MAX) {
    return "score " + std::to_string(score) + " is beyond the game's scores (-32768..32767)";
  }
  if (std::string beyond = beyondBound(o.ticks); !beyond.empty()) return beyond;
  o.score = static_cast<int>(score);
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
std::string readHeaderLine(Words& words, bool afterFirstKey, KeyScriptHeader& header) {
  std::string name, value, rest;
  if (!words.next(name)) return "";
  // Check lines leave before the first-key test, since they may stand anywhere. A comment that
  // merely starts with one of the names handled here is read as such a line and must fit its form.
  if (name == "check") return readCheckLine(words, header);
  if (name != "clock" && name != "start-tick" && name != "version" && name != "outcome" &&
      name != "format" && name != "picture") {
    return "";
  }
  if (afterFirstKey) return "the " + name + " header must come before the first key";
  if (name == "outcome") {
    if (header.outcome) return "a second outcome header";
    return readOutcome(words, header);
  }
  if (!words.next(value) || words.next(rest)) {
    if (name == "version") return "the version header wants one word";
    if (name == "format") return "the format header wants one number";
    if (name == "picture") return "the picture header wants one checksum";
    if (name == "start-tick") return "the start-tick header wants one tick of day";
    return "the clock header wants one HH:MM:SS.hh";
  }
  if (name == "version") {
    if (header.version) return "a second version header";
    header.version = value;
    return "";
  }
  if (name == "format") {
    int64_t format = 0;
    if (header.format) return "a second format header";
    if (!readCount(value, format)) return "bad format " + quoteExcerpt(value) + " (want a number)";
    // Any count is stored here; runProblem compares it with the supported format once the script
    // has ended.
    header.format = format;
    return "";
  }
  if (name == "picture") {
    if (header.picture) return "a second picture header";
    const bool hex = !value.empty() && value.size() <= 16 &&
                     value.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex && value != "none") {
      return "bad picture " + quoteExcerpt(value) + " (want up to 16 hex digits, or none)";
    }
    header.picture = value;
    return "";
  }
  if (name == "start-tick") {
    int64_t tick = 0;
    if (header.exactStart) return "a second start-tick header";
    if (!readCount(value, tick) || tick >= kTicksPerDay) {
      return "bad start-tick " + quoteExcerpt(value) + " (want 0.." +
             std::to_string(kTicksPerDay - 1) + ")";
    }
    // Overwrites a start taken from an earlier clock line; exactStart keeps a later clock line
    // from replacing it, so the order of the two does not matter.
    header.startTick = tick;
    header.exactStart = true;
    return "";
  }
  // startTick cannot show a repeated clock line, because a start-tick line fills it as well; hence
  // the separate flag.
  if (header.sawClock) return "a second clock header";
  header.sawClock = true;
  const std::optional<int64_t> tick = tickOfClockText(value);
  if (!tick) return "bad clock " + quoteExcerpt(value) + " (want HH:MM:SS.hh)";
  if (!header.exactStart) header.startTick = tick;
  return "";
}

struct NamedKey {
  const char* name;
  KeyEntry key;
};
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

// Tries the table, F1 to F10, a single printable character, then the numeric forms. A lone F has
// one character, so it skips the function-key branch and is read as the letter.
std::optional<KeyEntry> keyNamed(const std::string& name) {
  for (const NamedKey& n : kNamedKeys) {
    if (name == n.name) return n.key;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int f = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), f);
    if (ec == std::errc() && end == name.data() + name.size() && f >= 1 && f <= 10) {
      // The ten function keys are taken to have consecutive scan codes, so F3 is kF1 + 2.
      return KeyEntry{0, static_cast<char>(scan::kF1 + f - 1)};
    }
  }
  if (name.size() == 1 && name[0] > 32 && name[0] < 127) return KeyEntry{name[0], 0};
  // Code 0 marks a key known by its scan code alone, so code-0 names nothing.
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
  // Through uint8_t a code above 127 stays positive where char is signed: it is written as
  // code-200, not code--56, which keyNamed would refuse.
  const auto code = static_cast<uint8_t>(key.code);
  const auto scanCode = static_cast<uint8_t>(key.scan);
  if (code == 0 && scanCode >= scan::kF1 && scanCode < scan::kF1 + 10) {
    return std::string(1, 'F').append(std::to_string(scanCode - scan::kF1 + 1));
  }
  if (code > 32 && code < 127) return std::string(1, key.code);
  return std::string(code != 0 ? "code-" : "scan-")
      .append(std::to_string(code != 0 ? code : scanCode));
}

namespace {

// What makes a run whole: an outcome, a known format, no check past its end.
std::string runProblem(const KeyScriptHeader& h) {
  // A script without a format line counts as the current format. This test comes before isRun, so
  // a plain key script naming another format is refused as well.
  if (h.format.value_or(kRunFormat) != kRunFormat) {
    return "unknown run format " + std::to_string(*h.format) + " (this runner reads format " +
           std::to_string(kRunFormat) + ")";
  }
  if (!h.isRun) return "";
  if (!h.outcome) return "the run has no outcome line";
  if (!h.checks.empty() && h.checks.back().tick > h.outcome->ticks) {
    return "the check of tick " + std::to_string(h.checks.back().tick) +
           " lies past the run's end, tick " + std::to_string(h.outcome->ticks);
  }
  return "";
}

}  // namespace

namespace {

// One line of a script, without its line end, read into `script`: "" or why
// the script is refused there.
std::string readScriptLine(std::string_view line, long long lineNumber, KeyScript& script) {
  // The first line must match exactly. It then goes on as an ordinary comment, which
  // readHeaderLine ignores because voidskimmer is no header name.
  if (lineNumber == 1 && line == "# voidskimmer run") script.header.isRun = true;
  Words words(line);
  std::string tickText, keyText, rest;
  if (!words.next(tickText)) return "";
  if (tickText == "#") return readHeaderLine(words, !script.keys.empty(), script.header);
  // A # joined to its text, as in #clock, is a plain comment and never a header.
  if (tickText[0] == '#') return "";
  long long tick = 0;
  auto [end, ec] = std::from_chars(tickText.data(), tickText.data() + tickText.size(), tick);
  if (ec != std::errc() || end != tickText.data() + tickText.size() || tick < 0) {
    return quoteExcerpt(tickText) + " is not a tick number";
  }
  if (std::string beyond = beyondBound(tick); !beyond.empty()) return beyond;
  if (script.keys.size() >= kMaxKeyLines) {
    return "more than " + std::to_string(kMaxKeyLines) + " key lines";
  }
  if (!words.next(keyText)) return "a key is missing after the tick";
  // Only the first extra word is looked at: a # there starts a trailing comment, anything else
  // refuses the line.
  if (words.next(rest) && rest[0] != '#')
    return "unexpected " + quoteExcerpt(rest) + " after the key";
  std::optional<KeyEntry> key = keyNamed(keyText);
  if (!key) return "unknown key " + quoteExcerpt(keyText);
  script.keys.push_back({tick, *key});
  return "";
}

}  // namespace

bool KeyScriptReader::take(std::string_view bytes) {
  while (error_.empty() && !bytes.empty()) {
    const size_t end = std::min(bytes.find('\n'), bytes.size());
    // Tested before the append, so line_ never holds more than the limit even when a line without
    // an end arrives in many pieces.
    if (line_.size() + end > kMaxKeyScriptLineBytes) {
      // As much of the line is counted as shows it is too long.
      ++lineNumber_;
      bytesRead_ += static_cast<int64_t>(kMaxKeyScriptLineBytes + 2);
      if (!withinBytes()) return false;
      return refuse("longer than " + std::to_string(kMaxKeyScriptLineBytes) + " bytes");
    }
    line_.append(bytes.substr(0, end));
    // No line end in this piece: what came is kept in line_ and the next call continues it.
    if (end == bytes.size()) break;
    endLine(true);
    bytes.remove_prefix(end + 1);
  }
  return error_.empty();
}

std::optional<KeyScript> KeyScriptReader::finish(std::string& error) {
  // A last line without a newline is still a line; after a final newline line_ is empty and
  // nothing more is counted.
  if (error_.empty() && !line_.empty()) endLine(false);
  if (error_.empty()) error_ = runProblem(script_.header);
  if (!error_.empty()) {
    error = error_;
    return std::nullopt;
  }
  // Moving gives away the keys and checks, so the reader is spent after this. isRun still answers
  // correctly, because a move merely copies a bool.
  return std::move(script_);
}

void KeyScriptReader::endLine(bool withEnd) {
  ++lineNumber_;
  bytesRead_ += static_cast<int64_t>(line_.size() + (withEnd ? 1 : 0));
  if (!withinBytes()) return;
  const std::string why = readScriptLine(line_, lineNumber_, script_);
  line_.clear();
  if (!why.empty()) refuse(why);
}

bool KeyScriptReader::withinBytes() {
  if (bytesRead_ <= kMaxKeyScriptBytes) return true;
  return refuse("the script is longer than " + std::to_string(kMaxKeyScriptBytes >> 20) + " MiB");
}

// Returns false so that callers can refuse and return in one statement.
bool KeyScriptReader::refuse(const std::string& why) {
  error_ = "line " + std::to_string(lineNumber_) + ": " + why;
  return false;
}

std::optional<KeyScript> readKeyScriptText(std::string_view text, std::string& error, bool* isRun) {
  KeyScriptReader reader;
  // The result of take can be ignored: finish reports a refusal made there.
  reader.take(text);
  std::optional<KeyScript> script = reader.finish(error);
  if (isRun != nullptr) *isRun = reader.isRun();
  return script;
}

}  // namespace vs
