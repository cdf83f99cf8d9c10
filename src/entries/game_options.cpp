/*
 * Turns the command line into a GameOptions and prints the help from the same option table, so
 * parsing and help cannot disagree on an option's name or argument. The parser looks each argument
 * up in the table, takes the following word where the row asks for one, and lets the row's
 * function store the result. Conflicts between the run modes are checked only after all arguments
 * are read. An empty string means success; an error can leave the options partly filled.
 */
#include "entries/game_options.h"

#include <functional>
#include <string_view>
#include <vector>

#include "platform/shared/key_help.h"

namespace vs {

namespace {

struct Option {
  const char* name;
  const char* argument;  // nullptr: takes none
  const char* help;
  // Gets an empty string when the option takes no argument.
  std::function<void(GameOptions&, const std::string&)> set;
};

const Option kOptions[] = {
    {"--fullscreen", nullptr, "start fullscreen",
     [](GameOptions& o, const std::string&) { o.fullscreen = true; }},
    {"--windowed", nullptr, "start in a window",
     [](GameOptions& o, const std::string&) { o.fullscreen = false; }},
    {"--watch", "RUNFILE", "watch a recorded run",
     [](GameOptions& o, const std::string& v) { o.watch = v; }},
    {"--runs", nullptr, "list the recorded runs",
     [](GameOptions& o, const std::string&) { o.runs = true; }},
    {"--challenge", "URL", "play the daily challenge of the score board at URL",
     [](GameOptions& o, const std::string& v) { o.challenge = v; }},
    {"--help", nullptr, "show this help",
     [](GameOptions& o, const std::string&) { o.help = true; }},
    {"--version", nullptr, "show the version",
     [](GameOptions& o, const std::string&) { o.version = true; }},
};

}  // namespace

std::string parseGameOptions(int argc, const char* const* argv, GameOptions& options) {
  bool fullscreenSaid = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const Option* option = nullptr;
    for (const Option& o : kOptions) {
      // Only a whole-word match counts, so "--watch=FILE" is an unknown argument.
      if (arg == o.name) option = &o;
    }
    if (option == nullptr) return "unknown argument '" + arg + "'";
    std::string value;
    if (option->argument != nullptr) {
      if (i + 1 >= argc) return arg + " needs " + option->argument;
      // The next word is taken whatever it looks like: "--watch --runs" watches a file named
      // "--runs". Advancing i keeps the loop from reading it again as an option.
      value = argv[++i];
    }
    if (arg == "--fullscreen" || arg == "--windowed") {
      // Repeating the same one of the two is refused as well.
      if (fullscreenSaid) return "--fullscreen and --windowed: only one of them";
      fullscreenSaid = true;
    }
    option->set(options, value);
  }
  // Listing, watching and the daily challenge: one at most.
  std::vector<std::string> modes;
  // Tested in this fixed order, so the message does not depend on the order typed. A repeated
  // "--watch" counts once, and its last value stands.
  if (options.runs) modes.push_back("--runs");
  if (options.watch) modes.push_back("--watch");
  if (options.challenge) modes.push_back("--challenge");
  if (modes.size() > 1) {
    // Two modes read "--runs and --watch do not go together"; all three read "--runs, --watch and
    // --challenge do not go together".
    return modes[0] + (modes.size() > 2 ? ", " + modes[1] + " and " : " and ") + modes.back() +
           " do not go together";
  }
  return "";
}

const char* usageLine() {
  return "usage: voidskimmer [--fullscreen | --windowed] [--watch RUNFILE | --runs | "
         "--challenge URL] [--help] [--version]";
}

std::string helpText() {
  std::string s = std::string(usageLine()) +
                  "\n\nSteer a small ship through drifting rocks and shoot them to pieces.\n\n"
                  "Options:\n";
  for (const Option& o : kOptions) {
    std::string left = std::string("  ") + o.name;
    if (o.argument != nullptr) left += std::string(" ") + o.argument;
    // Help texts line up at column 22: "  --watch RUNFILE" is 17 characters and gets 5 spaces. A
    // longer entry would still get 2 spaces.
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    s += left + o.help + "\n";
  }
  // The keys as the window's F1 lists them, a controller's buttons among them.
  s += "\n";
  for (const std::string& line : keyHelpList(KeyHelpKeys{{}, PadButtons{}})) s += line + "\n";
  return s;
}

}  // namespace vs
