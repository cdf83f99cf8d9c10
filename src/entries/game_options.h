// The game's command line. Every option is one row of the table in
// game_options.cpp: its name, its argument, its line of help and what it
// sets.
#pragma once

#include <optional>
#include <string>

namespace vs {

struct GameOptions {
  bool help = false;
  bool version = false;
  bool runs = false;                     // list the recorded runs
  std::optional<std::string> watch;      // the run file to watch
  std::optional<std::string> challenge;  // the board whose daily challenge is played
  std::optional<bool> fullscreen;        // --fullscreen or --windowed, over the remembered setting
};

// Reads argv[1..argc); on a bad argument returns the one line saying what is
// wrong (and `options` is not to be used).
std::string parseGameOptions(int argc, const char* const* argv, GameOptions& options);

// The usage line, and the whole help: the options and the keys.
const char* usageLine();
std::string helpText();

}  // namespace vs
