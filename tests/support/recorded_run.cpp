#include "support/recorded_run.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "runs/key_script.h"
#include "runs/run_file.h"
#include "runs/title_picture.h"
#include "sequences/sequences.h"
#include "support/scratch_folder.h"

namespace vs::testing {

std::string recordRun(const std::string& keys, const std::filesystem::path& folder,
                      std::optional<int64_t> stopAt) {
  std::istringstream in(keys);
  std::string error;
  auto script = readKeyScript(in, error);
  if (!script) throw std::runtime_error("a bad key script: " + error);
  const int64_t start = script->header.startTick.value_or(kNoonTickOfDay);
  HeadlessPlatform platform(start);
  platform.setKeys(script->keys);
  platform.setMaxTicks(stopAt);
  platform.setWaitToTheLimit(true);  // as a window waits on until it is closed
  auto ctx = std::make_unique<Context>(platform);
  RunRecorder recorder(start, titlePictureChecksum((folder / kTitlePictureFile).string()));
  platform.setTickListener([&](int64_t tick) { recorder.tickEnds(tick, ctx->display); });
  if (folder.empty()) {
    runProgram(*ctx);
  } else {
    WorkingFolder here(folder);
    runProgram(*ctx);
  }
  for (const auto& k : script->keys) {
    if (k.tick <= platform.tick()) recorder.keyArrives(k.tick, k.key);
  }
  return formatRunFile(recorder.finish(*ctx, platform.tick()));
}

std::vector<std::string> variousClearedRuns(const std::filesystem::path& folder, int count) {
  static const char* const kKeys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  const std::string keys = readWholeFile(std::string(VS_TEST_DATA) + "/scripts/clear_level.keys");
  const size_t last = keys.rfind("\n762 Enter");
  if (last == std::string::npos) throw std::runtime_error("the cleared level's keys changed");
  std::vector<std::string> runs;
  for (int i = 0; i < std::min(count, 720); ++i) {
    std::string extra = "\n";
    extra.append(std::to_string(700 + i / 12 % 60)).append(" ").append(kKeys[i % 12]);
    runs.push_back(recordRun(std::string(keys).insert(last, extra), folder));
  }
  return runs;
}

}  // namespace vs::testing
