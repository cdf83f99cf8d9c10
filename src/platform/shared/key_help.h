// What the window and the page say about their keys, in the player's words:
// the one line of keys at the title and at the level's banner, the whole
// list of keys, the keys of watching a run and of the closing screen, and
// the notices of the pause and the sound keys. Each text names the player's
// own second keys and, when a game controller is plugged in, its buttons.
// The texts are UTF-8 (the window's glyphs take them through utf8ToCp437);
// they are drawn over the shown picture, never into the game's screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/settings.h"

namespace vs {

// A plugged-in controller's buttons, named as its player sees them.
struct PadButtons {
  std::string steer = "d-pad";  // the left stick steers too
  std::string fire = "A";       // the south button
  std::string enter = "Start";
  std::string escape = "Back";
};

// Whose keys the list names besides the game's: the window's, or the
// browser's page's (no list key of its own, screenshots as downloads, no
// watching).
enum class KeyHelpPlatform { window, page };

struct KeyHelpKeys {
  std::vector<Settings::Binding> bindings;  // the player's second keys
  std::optional<PadButtons> pad;            // when a controller is plugged in
  KeyHelpPlatform platform = KeyHelpPlatform::window;
};

// Where the one line of keys shows: during the title, or at the level's
// banner, whose wait any key ends.
enum class KeyHelpPhase { title, banner };

// "Arrows turn and thrust · Space fires · P pauses · Esc ends · any key starts"
std::string keyHelpLine(const KeyHelpKeys& keys, KeyHelpPhase phase);

// Every key, the game's and the window's (or the page's), one line each,
// the keys in a column of their own under a heading for each group.
std::vector<std::string> keyHelpList(const KeyHelpKeys& keys);

// The keys of watching a run.
std::string watchKeysLine();

// "Enter leaves · N plays again", and " · U sends the score" when the
// settings name a score board.
std::string closingKeysLine(const KeyHelpKeys& keys, bool sendsScore = false);

// A line of parts joined by " · " cut into lines of at most `columns`
// characters, at the joins; a part longer than that stands alone.
std::vector<std::string> wrapKeyHelp(const std::string& line, int columns);

// The notice of a volume key ("Volume 9/10"), which says so while the sound
// is off.
std::string volumeNotice(int volume, int steps, bool muted);

// The notice of the mute key: the sound is now off, or on again.
std::string muteNotice(bool muted);

// The notice over the picture while the game is paused.
std::string pausedNotice();

}  // namespace vs
