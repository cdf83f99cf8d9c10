// What the player set in the window, remembered between games in
// settings.json in $XDG_CONFIG_HOME/voidskimmer/ (~/.config/voidskimmer/):
// the window's place and size, fullscreen, the volume and mute, the way the
// window is drawn, a second key for any of the game's keys, and the score
// board a game's score may be sent to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace vs {

struct Settings {
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Place> window;  // the windowed place; none: as large as fits, centred
  bool fullscreen = false;
  int volume = 10;  // 0..10
  bool muted = false;
  // How the window is drawn: "auto" (the graphics card where there is one),
  // "gpu" or "software".
  std::string renderer = "auto";
  // A second key for a game key: the game key's name (see gameKeyNamed) and
  // the key's name as SDL names keys ("W", "Left Ctrl").
  struct Binding {
    std::string gameKey, key;
  };
  std::vector<Binding> keys;
  // The score board the closing screen offers to send the score to (U),
  // and the name it goes under: "scores": {"server": URL, "name": NAME}.
  // The name alone (the server empty) is the name a daily challenge's
  // score goes under, to the challenge's board. (The name's own rules are
  // the board's, checked where the sending is.) The field as the file gave it stays in otherFields
  // too, whatever else it holds.
  struct Scores {
    std::string server, name;
  };
  std::optional<Scores> scores;
  // The file's fields the game does not know, as the text of a JSON object:
  // written back as they were.
  std::string otherFields = "{}";
};

// The game keys a second key may be given: up, down, left, right, fire,
// enter and escape.
std::optional<KeyEntry> gameKeyNamed(const std::string& name);

// A score board's address: http or https, a host, a port (the scheme's
// when none is given) and a folder the board stands in ("" for the root).
struct ServerUrl {
  std::string scheme, host;
  int port = 0;
  std::string folder;
  // "http://host:port", as the HTTP client takes it.
  std::string origin() const;
};
// `url` read as a board's address; nothing, with why not in `why`.
std::optional<ServerUrl> parseServerUrl(const std::string& url, std::string& why);

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string settingsPath();

struct SettingsRead {
  Settings settings;      // the defaults where the file said nothing or was unusable
  bool keepFile = false;  // the file is not to be written over (it could not be read)
  // One line each, naming the file and the line: the file as a whole could
  // not be used (then everything is the defaults), or a field could not (a
  // number out of its range is brought into it, a value of the wrong kind
  // is left out alone).
  std::vector<std::string> warnings;
};
// The largest settings file read.
constexpr size_t kMaxSettingsBytes = 65536;
// Reads the settings at `path`: a regular file, up to kMaxSettingsBytes. A
// missing file gives the defaults; anything else that is not such a file
// gives them with a warning (a folder, a pipe, a device: nothing blocks).
SettingsRead readSettings(const std::string& path);

// Writes the settings whole (through a file beside it, of a name of this
// process's own, renamed over it: of two games ending together, the one
// that writes last wins whole); false with the cause in `error`.
bool writeSettings(const std::string& path, const Settings& s, std::string& error);

}  // namespace vs
