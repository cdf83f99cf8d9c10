/*
 * Builds the texts that tell the player which keys do what, as plain strings with no drawing. The
 * game's own key names are merged with the player's second keys from the bindings and, where a
 * controller is present, its button names, then joined into one line or laid out as a list in
 * columns. Nothing is kept between calls: the same KeyHelpKeys gives the same text. Widths are
 * counted in characters rather than bytes, because the separator is not plain ASCII.
 */
#include "platform/shared/key_help.h"

#include <algorithm>
#include <string_view>

namespace vs {

namespace {

// The dot takes two bytes in UTF-8, so this is four bytes but three characters. wrapKeyHelp() cuts
// at exactly this string, so lines meant for it must be joined with it.
constexpr const char* kJoin = " · ";

// The player's second keys for one game key, in the order the file gave them.
std::vector<std::string> secondKeys(const KeyHelpKeys& keys, const std::string& gameKey) {
  std::vector<std::string> names;
  for (const Settings::Binding& b : keys.bindings) {
    // A key bound twice to the same game key is named once, at its first place.
    if (b.gameKey == gameKey && std::find(names.begin(), names.end(), b.key) == names.end()) {
      names.push_back(b.key);
    }
  }
  return names;
}

std::string joined(const std::vector<std::string>& words, const std::string& between) {
  std::string s;
  // The separator depends on what is built so far, so none stands before the first word.
  for (const std::string& w : words) s += (s.empty() ? "" : between) + w;
  return s;
}

// "Space", "Space or Left Ctrl", "Space, Left Ctrl or A".
std::string eitherOf(std::vector<std::string> names) {
  // None or one name needs no "or"; returning here also keeps back() and pop_back() off an empty
  // vector.
  if (names.size() < 2) return joined(names, "");
  const std::string last = names.back();
  names.pop_back();
  return joined(names, ", ") + " or " + last;
}

// A game key with its second keys and, when a controller is plugged in, its
// button.
std::string keyAndSeconds(const KeyHelpKeys& keys, const std::string& own,
                          const std::string& gameKey, const std::string* button) {
  // The game's own key comes first and the controller's button last, so the button is the one
  // after "or". A null button leaves the controller out even when one is plugged in.
  std::vector<std::string> names{own};
  for (const std::string& k : secondKeys(keys, gameKey)) names.push_back(k);
  if (button != nullptr && keys.pad) names.push_back(*button);
  return eitherOf(names);
}

// The second keys of the four arrows: "W A S D" when each has one, in the
// order up, left, down, right; otherwise each with its arrow.
std::string secondArrows(const KeyHelpKeys& keys) {
  static const char* const kArrows[][2] = {
      {"up", "Up"}, {"left", "Left"}, {"down", "Down"}, {"right", "Right"}};
  std::vector<std::string> each, named;
  for (const auto& [gameKey, arrow] : kArrows) {
    const std::vector<std::string> names = secondKeys(keys, gameKey);
    if (names.size() == 1) each.push_back(names[0]);
    for (const std::string& n : names) named.push_back(n + " for " + arrow);
  }
  if (each.size() == 4 && named.size() == 4) return joined(each, " ");
  return joined(named, ", ");
}

// The length of UTF-8 text in characters.
size_t characters(const std::string& s) {
  // UTF-8 continuation bytes have 10 as their top two bits; leaving them out counts one for each
  // character.
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// One line of the list: its keys, and what they do.
struct Row {
  // Owned, as most keys are put together at run time, while `does` just views its text and so must
  // point at something that outlives the row, such as a literal.
  std::string keys;
  std::string_view does;
};

// A line of the list that names no second key, and where it shows.
struct FixedRow {
  std::string_view keys, does;
  bool inWindow = true, inPage = true;
};

// The two flags are inWindow and inPage, both true when left out. F12 stands twice with opposite
// flags, so each platform gets its own wording.
constexpr FixedRow kOwnRows[] = {
    {"P or Pause", "pause, and play on"},
    {"Tab", "during the title: skip to the level's banner"},
    {"M", "sound off and on"},
    {"- and +", "volume down and up, in ten steps"},
    {"F12", "screenshot into your pictures folder", true, false},
    {"F12", "screenshot, as a download", false, true},
    {"F11 or Alt+Enter", "fullscreen, and back"},
    {"N", "at the closing screen: play again"},
    {"U", "at the closing screen: send the score to the board", true, false},
    {"F1", "this list, until the next key", true, false},
};

constexpr FixedRow kWatchingRows[] = {
    {"Space", "pause, and play on"},
    {"- and +", "slower, faster"},
    {"Left, Right", "5 s back, on"},
    {"PgDn, PgUp", "30 s back, on"},
    {"Home, End", "the start, the end"},
    {".", "one tick on, while paused"},
    {"Esc", "stop watching"},
};

template <size_t N>
std::vector<Row> rowsOf(const FixedRow (&rows)[N], KeyHelpPlatform platform) {
  std::vector<Row> shown;
  for (const FixedRow& r : rows) {
    // The condition picks the flag of the platform asked for; the order of the table is kept.
    if (platform == KeyHelpPlatform::window ? r.inWindow : r.inPage) {
      shown.push_back({std::string(r.keys), r.does});
    }
  }
  return shown;
}

void addGroup(std::vector<std::string>& lines, std::string_view heading,
              const std::vector<Row>& rows, size_t column) {
  lines.emplace_back(heading);
  for (const Row& r : rows) {
    const size_t width = 2 + characters(r.keys);
    std::string line(2, ' ');
    line += r.keys;
    // Fills up to `column`, but with at least two spaces. With column 20, "Esc" has width 5 and
    // gets 15. Taking the larger value first also keeps the unsigned subtraction from wrapping
    // below zero.
    line.append(std::max(width + 2, column) - width, ' ');
    line += r.does;
    lines.push_back(std::move(line));
  }
}

}  // namespace

std::string keyHelpLine(const KeyHelpKeys& keys, KeyHelpPhase phase) {
  // With W A S D bound and a controller present, this becomes "Arrows, W A S D or d-pad turn and
  // thrust".
  std::vector<std::string> steer{"Arrows"};
  if (const std::string seconds = secondArrows(keys); !seconds.empty()) steer.push_back(seconds);
  if (keys.pad) steer.push_back(keys.pad->steer);
  std::vector<std::string> parts{
      eitherOf(steer) + " turn and thrust",
      keyAndSeconds(keys, "Space", "fire", keys.pad ? &keys.pad->fire : nullptr) + " fires",
      "P pauses",
      keyAndSeconds(keys, "Esc", "escape", keys.pad ? &keys.pad->escape : nullptr) + " ends",
  };
  if (phase == KeyHelpPhase::title) {
    parts.push_back("Tab skips the title");
  } else {
    parts.push_back(keys.pad ? "any key or button starts" : "any key starts");
  }
  return joined(parts, kJoin);
}

std::vector<std::string> keyHelpList(const KeyHelpKeys& keys) {
  // No button is passed here, since the controller's buttons get a group of their own below.
  const auto key = [&](const std::string& own, const std::string& gameKey) {
    return keyAndSeconds(keys, own, gameKey, nullptr);
  };
  const std::vector<Row> game{
      {key("Left", "left") + ", " + key("Right", "right"), "turn"},
      {key("Up", "up") + ", " + key("Down", "down"), "thrust forward, backward"},
      {key("Space", "fire"), "fire"},
      {key("Enter", "enter"), "cut the title short; leave the closing screen"},
      {key("Esc", "escape"), "end the game"},
      {"any key", "open the doors at the level's banner"},
  };
  const bool page = keys.platform == KeyHelpPlatform::page;
  const std::vector<Row> own = rowsOf(kOwnRows, keys.platform);
  std::vector<Row> watching;
  // Left empty for the page, which also drops the group's heading further down.
  if (!page) watching = rowsOf(kWatchingRows, keys.platform);
  std::vector<Row> pad;
  if (keys.pad) {
    pad = {{keys.pad->steer + " or left stick", "turn and thrust"},
           {keys.pad->fire, "fire"},
           {keys.pad->enter, "as Enter"},
           {keys.pad->escape, "as Esc"}};
  }
  // One column is found over all groups before any line is written, so the descriptions line up
  // across the headings. It is the longest keys text plus two characters of indent and two of gap.
  size_t column = 0;
  const std::vector<Row>* const groups[] = {&game, &own, &watching, &pad};
  for (const std::vector<Row>* group : groups) {
    for (const Row& r : *group) column = std::max(column, 2 + characters(r.keys) + 2);
  }
  std::vector<std::string> lines;
  addGroup(lines, "The game's keys:", game, column);
  addGroup(lines, page ? "The page's keys:" : "The window's keys:", own, column);
  if (!watching.empty()) addGroup(lines, "Watching a run:", watching, column);
  if (keys.pad) addGroup(lines, "A game controller:", pad, column);
  return lines;
}

std::string watchKeysLine() {
  return joined({"Space pauses", "- + speed", "Left Right 5 s", "PgDn PgUp 30 s", "Home End",
                 ". one tick", "Esc stops"},
                kJoin);
}

std::string closingKeysLine(const KeyHelpKeys& keys, bool sendsScore) {
  return keyAndSeconds(keys, "Enter", "enter", keys.pad ? &keys.pad->enter : nullptr) + " leaves" +
         kJoin + "N plays again" + (sendsScore ? std::string(kJoin) + "U sends the score" : "");
}

// Fills lines greedily. "Space fires · P pauses · Esc ends" at 22 columns gives "Space fires · P
// pauses", exactly 22 characters, then "Esc ends". The separator at a cut is dropped.
std::vector<std::string> wrapKeyHelp(const std::string& line, int columns) {
  std::vector<std::string> lines;
  const std::string join = kJoin;
  std::string current;
  size_t from = 0;
  while (from <= line.size()) {
    size_t at = line.find(join, from);
    if (at == std::string::npos) at = line.size();
    const std::string part = line.substr(from, at - from);
    const std::string longer = current.empty() ? part : current + join + part;
    // The check for an empty `current` lets an overlong part stand alone without an empty line
    // before it. A negative `columns` is raised to 0 before the cast, which would otherwise make
    // it huge and stop all wrapping.
    if (!current.empty() && characters(longer) > static_cast<size_t>(std::max(columns, 0))) {
      lines.push_back(current);
      current = part;
    } else {
      current = longer;
    }
    // After the last part this steps past the end of the line, which ends the loop.
    from = at + join.size();
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string volumeNotice(int volume, int steps, bool muted) {
  // The level is shown even while muted: "Volume 9/10 - sound off, M turns it on".
  std::string text = "Volume " + std::to_string(volume) + "/" + std::to_string(steps);
  if (muted) text += " - sound off, M turns it on";
  return text;
}

std::string muteNotice(bool muted) {
  return muted ? "Sound off - M turns it on" : "Sound on";
}

std::string pausedNotice() {
  return "PAUSED - press P to play on";
}

}  // namespace vs
