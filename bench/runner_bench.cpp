// The headless runner over a whole scripted game: title, doors, a level
// cleared by fifteen hits, the doors closing and the closing screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "support/replay_run.h"

namespace vs::bench {
namespace {

// The key script of a cleared level (its header names the clock it was made
// for).
std::string wholeGameArguments() {
  return "--keys " + testing::scriptPath("clear_level.keys");
}

// With --dump, each run writes into a fresh folder, as a new dump does: the
// folder of the run before is removed outside the timing (replacing a whole
// folder of earlier pictures costs the file system more than writing them).
void wholeGame(benchmark::State& state, const char* extra) {
  const std::string arguments = wholeGameArguments() + extra;
  const bool dumps = std::string_view(extra).find("--dump") != std::string_view::npos;
  RunnerResult r;
  for (auto _ : state) {
    if (dumps) {
      state.PauseTiming();
      std::filesystem::remove_all("dump");
      state.ResumeTiming();
    }
    r = runReplay(arguments);
  }
  if (r.status != 0 || r.ticks <= 0) {
    state.SkipWithError("the scripted game did not end on the closing screen");
    return;
  }
  state.counters["ticks"] = static_cast<double>(r.ticks);
}
BENCHMARK_CAPTURE(wholeGame, plain, "")
    ->Name("runner/whole game")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(wholeGame, trace, " --trace trace.jsonl")
    ->Name("runner/whole game --trace")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(wholeGame, dump, " --dump dump")
    ->Name("runner/whole game --dump")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(wholeGame, both, " --trace trace.jsonl --dump dump")
    ->Name("runner/whole game --trace --dump")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace vs::bench
