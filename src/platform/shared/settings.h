// What the player set in the window, remembered between games in
// settings.json in $XDG_CONFIG_HOME/voidskimmer/ (~/.config/voidskimmer/):
// the window's place and size, fullscreen, the volume and mute, the way the
// window is drawn, and a second key for any of the game's keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/keyboard.h"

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
};

// The game keys a second key may be given: up, down, left, right, fire,
// enter and escape.
std::optional<KeyEntry> gameKeyNamed(const std::string& name);

// The settings file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string settingsPath();

struct SettingsRead {
  Settings settings;      // the defaults where the file said nothing or was unusable
  bool keepFile = false;  // the file is not to be written over (it could not be read)
  std::string warning;    // one line naming the file and the line, if it could not
};
// Reads the settings at `path`; a missing file gives the defaults.
SettingsRead readSettings(const std::string& path);

// Writes the settings whole (through a file beside it, renamed over it);
// false with the cause in `error`.
bool writeSettings(const std::string& path, const Settings& s, std::string& error);

}  // namespace vs
