// vskim-page-help OUT.json: the page's words about its keys, from the
// window's own (platform/shared/key_help.h), as one JSON object: the one
// line of keys at the title ("title") and at the level's banner ("banner"),
// the closing screen's line ("closing", and "closingSends" where the page
// offers to send the score, served by the score board) and the whole list ("list", a line
// each). The web build writes it into the page's folder, so that the page
// says what the window says without a copy of its own, and the game's
// module carries none of it.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/shared/key_help.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vskim-page-help OUT.json\n");
    return 2;
  }
  vs::KeyHelpKeys keys;
  keys.platform = vs::KeyHelpPlatform::page;
  std::string list;
  for (const std::string& line : vs::keyHelpList(keys)) list += line + "\n";
  const nlohmann::json help = {
      {"title", vs::keyHelpLine(keys, vs::KeyHelpPhase::title)},
      {"banner", vs::keyHelpLine(keys, vs::KeyHelpPhase::banner)},
      {"closing", vs::closingKeysLine(keys)},
      {"closingSends", vs::closingKeysLine(keys, true)},
      {"list", list},
  };
  std::ofstream out(argv[1], std::ios::binary);
  out << help.dump(1) << "\n";
  if (!out.flush()) {
    std::fprintf(stderr, "vskim-page-help: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
