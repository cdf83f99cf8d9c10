/*
 * Turns key scripts into recorded runs, and makes many different runs from one checked-in script
 * by adding a single key press to each copy.
 */
#include "support/recorded_run.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "runs/key_script.h"
#include "runs/record_run.h"
#include "runs/title_picture.h"
#include "sequences/sequences.h"
#include "support/scratch_folder.h"

namespace vs::testing {

std::string recordRun(const std::string& keys, const std::filesystem::path& folder,
                      std::optional<int64_t> stopAt) {
  std::string error;
  auto script = readKeyScriptText(keys, error);
  if (!script) throw std::runtime_error("a bad key script: " + error);
  const std::filesystem::path picture =
      folder.empty() ? std::filesystem::path(kTitlePictureFile) : folder / kTitlePictureFile;
  return recordRunOfKeys(script->header.startTick.value_or(kNoonTickOfDay), script->keys,
                         picture.string(), stopAt);
}

std::vector<std::string> variousClearedRuns(const std::filesystem::path& folder, int count) {
  static const char* const kKeys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  const std::string keys = readWholeFile(std::string(VS_TEST_DATA) + "/scripts/clear_level.keys");
  const size_t last = keys.rfind("\n762 Enter");
  if (last == std::string::npos) throw std::runtime_error("the cleared level's keys changed");
  std::vector<std::string> runs;
  for (int i = 0; i < std::min(count, 720); ++i) {
    std::string extra = "\n";
    // Twelve games share a tick, each with its own key: i = 0 adds "700 a", i = 13 adds "701 b"
    // and i = 719 adds "759 l". Sixty ticks of twelve keys are the 720 different games, and every
    // added tick stays below the 762 of the Enter line that follows.
    extra.append(std::to_string(700 + i / 12 % 60)).append(" ").append(kKeys[i % 12]);
    // `last` is the newline before that Enter line, so the added text brings a newline in front
    // and needs none behind.
    runs.push_back(recordRun(std::string(keys).insert(last, extra), folder));
  }
  return runs;
}

}  // namespace vs::testing
