/*
 * Plays a scripted game on a headless platform while a recorder follows its ticks, and returns the
 * run file's text.
 */
#include "runs/record_run.h"

#include <memory>

#include "game/game.h"
#include "runs/run_file.h"
#include "runs/title_picture.h"

namespace vs {

std::string recordRunOfKeys(int64_t startTickOfDay, std::vector<HeadlessPlatform::ScriptedKey> keys,
                            const std::string& picture, std::optional<int64_t> stopAt) {
  HeadlessPlatform platform(startTickOfDay);
  platform.setKeys(keys);
  platform.setMaxTicks(stopAt);
  platform.setWaitToTheLimit(true);  // as a window waits on until it is closed
  auto ctx = std::make_unique<Context>(platform);
  ctx->titlePicture = picture;
  RunRecorder recorder(startTickOfDay, titlePictureChecksum(picture));
  platform.setTickListener([&](int64_t tick) { recorder.tickEnds(tick, ctx->display); });
  runProgram(*ctx);
  // The end tick is known only once runProgram has returned, so keys are recorded afterwards. If
  // the game ends at tick 500, a key at 500 is kept and one at 501 is dropped.
  for (const auto& k : keys) {
    if (k.tick <= platform.tick()) recorder.keyArrives(k.tick, k.key);
  }
  return formatRunFile(recorder.finish(*ctx, platform.tick()));
}

}  // namespace vs
