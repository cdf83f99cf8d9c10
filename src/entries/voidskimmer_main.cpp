// The game in its window. Every game is recorded into the folder of runs.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "frame/context.h"
#include "frame/procedures.h"
#include "platform/sdl/sdl_platform.h"
#include "runner/run_file.h"
#include "runner/run_store.h"

namespace {

// Plays one game in the window, recording it; returns the exit status.
int playRecorded(vs::SdlPlatform& platform) {
  const std::time_t started = std::time(nullptr);
  vs::RunRecorder recorder(platform.startTickOfDay());
  auto ctx = std::make_unique<vs::Context>(platform);
  platform.setKeyListener([&](int64_t tick, vs::KeyEntry key) { recorder.keyArrives(tick, key); });
  platform.setTickListener([&](int64_t tick) { recorder.tickEnds(tick, ctx->display); });
  const int status = vs::runProgram(*ctx);
  platform.setKeyListener({});
  platform.setTickListener({});
  std::string error;
  const bool withinTick = ctx->endReason == vs::EndReason::kWindowLost;
  if (vs::saveRun(recorder.finish(*ctx, platform.tick(), withinTick), vs::runsFolder(), started,
                  error)
          .empty()) {
    std::fprintf(stderr, "voidskimmer: the run is not recorded: %s\n", error.c_str());
  }
  return status;
}

}  // namespace

int main() {
  // VOIDSKIMMER_RENDERER chooses the way of drawing the window; by default
  // the graphics card where there is one, the processor elsewhere.
  vs::Drawing drawing = vs::Drawing::automatic;
  if (const char* named = std::getenv("VOIDSKIMMER_RENDERER"); named != nullptr && *named != 0) {
    const std::optional<vs::Drawing> chosen = vs::drawingNamed(named);
    if (!chosen) {
      std::fprintf(stderr, "voidskimmer: VOIDSKIMMER_RENDERER is \"%s\", not software or gpu\n",
                   named);
      return 1;
    }
    drawing = *chosen;
  }
  std::string failure, warning;
  std::unique_ptr<vs::SdlPlatform> platform = vs::SdlPlatform::create(failure, warning, drawing);
  if (platform == nullptr) {
    std::fprintf(stderr, "voidskimmer: %s\n", failure.c_str());
    return 1;
  }
  if (!warning.empty()) std::fprintf(stderr, "voidskimmer: %s\n", warning.c_str());
  const int status = playRecorded(*platform);
  platform.reset();  // closes the window and cuts off any tone still sounding
  return status;
}
