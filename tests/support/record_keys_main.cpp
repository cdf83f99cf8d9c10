// The run file the window writes for a game, made natively from the game's
// start tick and keys (a key script with its start-tick line), for the
// browser's tests to compare the page's runs with, byte for byte:
//
//   vskim-record-keys KEYS PICTURE [STOP_TICK]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "runs/record_run.h"
#include "runs/script_file.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: vskim-record-keys KEYS PICTURE [STOP_TICK]\n";
    return 2;
  }
  vs::ScriptFileRead read = vs::readScriptFile(argv[1]);
  if (!read.script) {
    std::cerr << read.error << "\n";
    return 2;
  }
  std::optional<int64_t> stopAt;
  if (argc == 4) stopAt = std::strtoll(argv[3], nullptr, 10);
  std::cout << vs::recordRunOfKeys(read.script->header.startTick.value_or(vs::kNoonTickOfDay),
                                   std::move(read.script->keys), argv[2], stopAt);
  return 0;
}
