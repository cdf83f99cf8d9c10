/*
 * Plays a key script on the headless platform and returns the run as text. The script gives the
 * start tick, the platform's tick listener hands the recorder the display at each tick's end, and
 * the keys join the recording after the game, when its last tick is known.
 */
#include "support/record_run.h"

#include <memory>
#include <sstream>
#include <stdexcept>

#include "frame/procedures.h"
#include "platform/headless/headless_platform.h"
#include "runner/key_script.h"
#include "runner/run_file.h"
#include "runner/title_picture.h"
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
  {
    // The game reads the title picture from the working folder, so the change of folder has to
    // surround the run.
    WorkingFolder here(folder);
    runProgram(*ctx);
  }
  for (const auto& k : script->keys) {
    // Keys scripted past the final tick stay out: after an end at tick 500, a key at 500 is
    // recorded and one at 501 is not.
    if (k.tick <= platform.tick()) recorder.keyArrives(k.tick, k.key);
  }
  return formatRunFile(recorder.finish(*ctx, platform.tick()));
}

}  // namespace vs::testing
