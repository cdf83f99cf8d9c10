// The title's effects and the closing screen's glow, without their pacing
// waits (which take no time on the headless platform).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "machine/errors.h"
#include "machine/keyboard.h"
#include "machine/text.h"
#include "sequences/fire_effects.h"
#include "sequences/sequences.h"

namespace vs::bench {
namespace {

// Each iteration runs the title from its start to the phase after the one
// timed; only the timed phase counts.
void titlePhase(benchmark::State& state, const char* timed, const char* stopAt, bool enterFirst) {
  for (auto _ : state) {
    HeadlessPlatform platform;
    Context ctx(platform);
    const double s = timeTitlePhase(ctx, timed, stopAt, enterFirst);
    if (s < 0) {
      state.SkipWithError("the title did not reach the phase");
      return;
    }
    state.SetIterationTime(s);
  }
}
// The flame's 2001 rows, no key pressed.
BENCHMARK_CAPTURE(titlePhase, flame, "flame", "scroll", false)
    ->Name("title/flame 2001 rows")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// The grey box's 103 boxes; Enter cuts the flame before it short.
BENCHMARK_CAPTURE(titlePhase, greyBox, "greyBox", "banner", true)
    ->Name("title/grey box 103 boxes")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);

// The sparkle over the credit line, on the screen the title has when its
// sparkle begins: each iteration recolours the same lit pixels again.
void sparkle(benchmark::State& state) {
  HeadlessPlatform platform;
  Context ctx(platform);
  timeTitlePhase(ctx, "picture", "sparkle", false);
  for (auto _ : state) {
    recolourLitPixels(ctx, 75, 165, 240, 177);  // the sparkle's rows and columns
    benchmark::ClobberMemory();
  }
}
BENCHMARK(sparkle)->Name("title/sparkle")->Unit(benchmark::kMicrosecond);

// The scroll's 25 line ends on the bottom text row, on the screen the flame
// leaves.
void scroll(benchmark::State& state) {
  HeadlessPlatform platform;
  Context ctx(platform);
  timeTitlePhase(ctx, "flame", "scroll", true);
  DisplayState& d = ctx.display;
  for (auto _ : state) {
    for (int i = 0; i < 25; ++i) {
      locateText(d, 25, 1);
      printText(d, "", true);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(scroll)->Name("title/scroll 25 lines")->Unit(benchmark::kMicrosecond);

// The closing screen's glow over its two lines, on the screen showGameOver
// draws (Enter waiting, so it ends at once).
void gameOverGlow(benchmark::State& state) {
  HeadlessPlatform platform;
  Context ctx(platform);
  ctx.world.score = 12345;
  ctx.keys.press(KeyEntry{'\r', 0});
  try {
    showGameOver(ctx);
  } catch (const ProgramExit&) {
  }
  for (auto _ : state) {
    recolourLitPixels(ctx, 30, 63, 290, 93);  // the glow's rows and columns
    benchmark::ClobberMemory();
  }
}
BENCHMARK(gameOverGlow)->Name("title/game-over glow")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::bench
