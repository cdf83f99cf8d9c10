#include "entries/page_runs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "frame/context.h"
#include "game/game.h"
#include "machine/errors.h"
#include "platform/web/page_watching.h"
#include "runs/key_script.h"
#include "runs/record_run.h"
#include "runs/run_check.h"
#include "runs/script_file.h"
#include "runs/title_picture.h"
#include "runs/verify_run.h"
#include "sequences/sequences.h"

extern "C" void vs_page_reports(const char* what, const char* detail, double tick, double number);

namespace vs {

void reportRunKeys(WebPlatform& platform) {
  platform.setKeyListener([&platform](int64_t tick, KeyEntry key) {
    platform.reportAt(tick, "runKey", keyName(key).c_str(), 0);
  });
}

namespace {

// The title picture the page wrote into the module's files, as found.
TitlePictureLookup pagePicture() {
  TitlePictureLookup lookup;
  lookup.places = {"the page"};
  if (std::FILE* f = std::fopen(kTitlePictureFile, "rb")) {
    std::fclose(f);
    lookup.path = kTitlePictureFile;
  }
  return lookup;
}

// A copy of `text` for the page's script, which frees it.
char* handedOver(const std::string& text) {
  return strdup(text.c_str());
}

}  // namespace

int watchRunInPage(const char* file) {
  ScriptFileRead read = readScriptFile(file, "the run");
  const TitlePictureLookup picture = pagePicture();
  const std::string problem =
      read.script ? runPictureProblem(read.script->header, picture) : read.error;
  if (!problem.empty() || !read.script->header.isRun) {
    vs_page_reports("watchRefused", problem.empty() ? "not a recorded run" : problem.c_str(), 0, 0);
    return kStatusRefused;
  }
  const KeyScript& run = *read.script;
  std::vector<RunWatching::TimedKey> keys;
  for (const auto& k : run.keys) keys.push_back({k.tick, k.key});
  int64_t ticks = run.keys.empty() ? 0 : run.keys.back().tick;
  std::optional<int64_t> stopAt;
  if (const auto& o = run.header.outcome) {
    ticks = o->ticks;
    if (o->ended == "closed") stopAt = o->ticks;
  }
  PageWatchPlatform platform(run.header.startTick.value_or(kNoonTickOfDay), std::move(keys), ticks,
                             stopAt);
  vs_page_reports("watchStart", "", 0, static_cast<double>(ticks));
  WatchedChecks checks(run.header);
  for (;;) {
    auto ctx = std::make_unique<Context>(platform);
    ctx->titlePicture = picture.path;
    checks.restart();
    platform.setTickListener([&](int64_t tick) {
      const std::optional<int64_t> left = checks.tickEnds(tick, ctx->display);
      if (!left) return;
      vs_page_reports("watchLeft", "", static_cast<double>(*left), 0);
      platform.showNotice("The game left the recorded run at tick " + std::to_string(*left),
                          std::chrono::seconds(6));
    });
    runProgram(*ctx);
    platform.setTickListener({});
    if (ctx->endReason == EndReason::kWatchLeft) break;
    if (ctx->endReason != EndReason::kWatchSeek) {
      vs_page_reports("watchEnd", checks.left() ? "left" : "exact",
                      static_cast<double>(platform.tick()), 0);
      if (!platform.holdAtEnd()) break;
    }
    platform.restartWatching();
  }
  vs_page_reports("watchLeave", "", static_cast<double>(platform.tick()), 0);
  return 0;
}

}  // namespace vs

// The run file of the game of the key script `keys` (from its start tick,
// noon without one), left at tick `stopAt` (none when negative); "" when the
// keys are no key script. The page frees what it is given. (This and
// vs_verify_run are the module's exports: src/platform/web/CMakeLists.txt.)
extern "C" char* vs_record_run(const char* keys, double stopAt) {
  std::string error;
  std::optional<vs::KeyScript> script = vs::readKeyScriptText(keys, error);
  if (!script) return vs::handedOver("");
  return vs::handedOver(vs::recordRunOfKeys(
      script->header.startTick.value_or(vs::kNoonTickOfDay), std::move(script->keys),
      vs::pagePicture().path,
      stopAt < 0 ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(stopAt))));
}

// The runner's verdict of the run `text`: its status, a tab, its line.
extern "C" char* vs_verify_run(const char* text) {
  const vs::RunVerdict v = vs::verifyRunText(text, vs::pagePicture());
  return vs::handedOver(std::to_string(v.status) + "\t" + v.message);
}
