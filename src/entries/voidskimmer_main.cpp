// The game in its window. Every game is recorded into the folder of runs;
// --runs lists them, --watch plays one back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "frame/context.h"
#include "frame/procedures.h"
#include "platform/sdl/sdl_platform.h"
#include "runner/key_script.h"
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

constexpr const char* kUsage = "usage: voidskimmer [--watch RUNFILE | --runs]\n";

int badArguments(const std::string& problem) {
  std::fprintf(stderr, "voidskimmer: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int listRuns() {
  const std::filesystem::path folder = vs::runsFolder();
  const std::vector<vs::StoredRun> runs = vs::storedRuns(folder);
  if (runs.empty()) {
    std::printf("No recorded runs in %s yet.\n", folder.c_str());
    return 0;
  }
  std::printf("Recorded runs in %s, newest first:\n%s", folder.c_str(),
              vs::formatRunList(runs).c_str());
  return 0;
}

// Plays a recorded run back in the window until Esc.
int watchRun(vs::SdlPlatform& platform, const vs::KeyScript& run) {
  std::vector<vs::SdlPlatform::TimedKey> keys;
  int64_t ticks = run.keys.empty() ? 0 : run.keys.back().tick;
  for (const auto& k : run.keys) keys.push_back({k.tick, k.key});
  std::optional<int64_t> stopAt;
  if (const auto& o = run.header.outcome) {
    ticks = o->ticks;
    if (o->ended == "closed") stopAt = o->ticks;
  }
  platform.startWatching(std::move(keys), ticks, stopAt);
  for (;;) {
    auto ctx = std::make_unique<vs::Context>(platform);
    vs::runProgram(*ctx);
    const vs::EndReason ended = ctx->endReason;
    if (ended == vs::EndReason::kWatchLeft) return 0;
    if (ended != vs::EndReason::kWatchSeek && !platform.holdAtEnd()) return 0;
    platform.restartWatching();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool runs = false;
  std::optional<std::string> watch;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs") {
      runs = true;
    } else if (arg == "--watch") {
      if (i + 1 >= argc) return badArguments("--watch needs a run file");
      watch = argv[++i];
    } else {
      return badArguments("unknown argument '" + arg + "'");
    }
  }
  if (runs && watch) return badArguments("--runs and --watch do not go together");
  if (runs) return listRuns();
  std::optional<vs::KeyScript> run;
  if (watch) {
    std::ifstream in(*watch);
    if (!in) return badArguments("cannot read the run file '" + *watch + "'");
    std::string error;
    run = vs::readKeyScript(in, error);
    if (!run) return badArguments("run file '" + *watch + "', " + error);
  }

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
  // A run is watched from the time of day it was played at (noon when it
  // does not say, as the runner has it).
  if (run) {
    platform->startAtTickOfDay(run->header.startTick.value_or(vs::kNoonTickOfDay));
  }
  const int status = run ? watchRun(*platform, *run) : playRecorded(*platform);
  platform.reset();  // closes the window and cuts off any tone still sounding
  return status;
}
