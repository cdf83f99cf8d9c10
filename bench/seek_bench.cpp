// Seeking in a watched run: the game replayed from its start on virtual time
// without presenting, up to the tick to show, as the window does for a seek
// backwards (and, from where it stands, for a seek forwards). Measured on the
// headless platform, which runs the game the same way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "game/game.h"
#include "runs/key_script.h"
#include "runs/script_file.h"
#include "support/replay_run.h"

namespace vs::bench {
namespace {

KeyScript scriptNamed(const std::string& name) {
  return readScriptFile(testing::scriptPath(name)).script.value_or(KeyScript{});
}

// Replays `script` from its start to the end of tick `target` (its end, when
// it ends before); returns the tick it stopped at.
int64_t seek(const KeyScript& script, int64_t target) {
  HeadlessPlatform platform(script.header.startTick.value_or(kNoonTickOfDay));
  platform.setKeys(script.keys);
  platform.setMaxTicks(target + 1);
  auto ctx = std::make_unique<Context>(platform);
  runProgram(*ctx);
  return platform.tick();
}

void seekTo(benchmark::State& state, const KeyScript& script, int64_t target) {
  if (script.keys.empty()) {
    state.SkipWithError("no key script");
    return;
  }
  int64_t ticks = 0;
  for (auto _ : state) ticks = seek(script, target);
  state.counters["ticks"] = static_cast<double>(ticks);
}

// The cleared level, to its last tick (762).
void seekWholeShortGame(benchmark::State& state) {
  static const KeyScript script = scriptNamed("clear_level.keys");
  seekTo(state, script, 1 << 30);
}
BENCHMARK(seekWholeShortGame)
    ->Name("seek/whole short game")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// A five-minute run: hands off, the rocks drift into the ship, the doors
// close and the closing screen waits until tick 5,500, where Enter ends it;
// the seek goes to its last tick.
void seekFiveMinuteRun(benchmark::State& state) {
  static const KeyScript script = [] {
    KeyScript s = scriptNamed("contacts_destroy_ship.keys");
    if (!s.keys.empty()) s.keys.back().tick = 5500;
    return s;
  }();
  seekTo(state, script, 5500);
}
BENCHMARK(seekFiveMinuteRun)
    ->Name("seek/5-minute run, to its last tick")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
}  // namespace vs::bench
