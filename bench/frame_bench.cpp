// A frame of play at its busiest, and the drawing primitives it is made of,
// one call at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "game/game.h"
#include "machine/graphics.h"
#include "machine/text.h"
#include "machine/turtle.h"
#include "play/play.h"

namespace vs::bench {
namespace {

// The whole frame without its wait for the clock. The world the frame
// starts from is put back before each one, outside the timing, so every
// frame draws the same things in the same places, over what the frame before
// drew there. Waits inside the frame (a tone waiting for the one before to
// end) take no time on the headless platform.
void frameOfPlay(benchmark::State& state) {
  PlayScene scene;
  scene.setBusiestFrame();
  const std::string why = scene.checkBusiestFrame();
  if (!why.empty()) {
    state.SkipWithError(("not the busiest frame: " + why).c_str());
    return;
  }
  const FrameSnapshot start(scene);
  std::vector<double> samples;
  samples.reserve(1 << 16);
  for (auto _ : state) {
    start.restoreWorld(scene);
    const auto t0 = Clock::now();
    runFrame(scene.ctx, scene.shipPrevX, scene.shipPrevY);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(scene.ctx.display.frameBuffer.data());
    const double s = secondsBetween(t0, t1);
    state.SetIterationTime(s);
    if (samples.size() < samples.capacity()) samples.push_back(s);
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
  state.counters["p99_us"] = samples[samples.size() * 99 / 100] * 1e6;
}
BENCHMARK(frameOfPlay)->Name("frame/busiest")->UseManualTime()->Unit(benchmark::kMicrosecond);

void setPixelCall(benchmark::State& state) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  for (auto _ : state) {
    setPixel(d, 401, 301, 7);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(setPixelCall)->Name("primitive/setPixel");

// A star as updateStars draws it: a pixel and a circle of radius 1.
void starCall(benchmark::State& state) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  for (auto _ : state) {
    setPixel(d, 401, 301, 7);
    drawCircle(d, 401, 301, 1.0, 7);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(starCall)->Name("primitive/star");

// A rock drawn as the main loop draws it, over its blacked-out square (so
// the paint fill has the whole inside to fill): the centre pixel, the scale
// command, the turned outline with its fill.
void rockCall(benchmark::State& state, const char* size, int half) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  const std::string& shape = scene.ctx.world.rockShape;
  for (auto _ : state) {
    fillBox(d, 420 - half, 330 - half, 420 + half, 330 + half, 0);
    const auto t0 = Clock::now();
    setPixel(d, 420, 330, 0);
    drawTurtle(d, size);
    drawTurnedShape(d, 37, shape);
    const auto t1 = Clock::now();
    benchmark::ClobberMemory();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
}
BENCHMARK_CAPTURE(rockCall, large, "s4", 30)->Name("primitive/rock large")->UseManualTime();
BENCHMARK_CAPTURE(rockCall, small, "s3", 20)->Name("primitive/rock small")->UseManualTime();

void shipCall(benchmark::State& state) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  const std::string& shape = scene.ctx.world.shipShape;
  for (auto _ : state) {
    fillBox(d, 420 - 16, 500 - 16, 420 + 16, 500 + 16, 0);
    const auto t0 = Clock::now();
    setPixel(d, 420, 500, 0);
    drawTurnedShape(d, 37, shape);
    const auto t1 = Clock::now();
    benchmark::ClobberMemory();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
}
BENCHMARK(shipCall)->Name("primitive/ship")->UseManualTime();

// The erase square of a rock: 61 logical units a side for a large one, 41
// for a small one.
void eraseSquareCall(benchmark::State& state, int half) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  for (auto _ : state) {
    fillBox(d, 420 - half, 330 - half, 420 + half, 330 + half, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(eraseSquareCall, large, 30)->Name("primitive/fillBox large rock square");
BENCHMARK_CAPTURE(eraseSquareCall, small, 20)->Name("primitive/fillBox small rock square");

// The status line's texts, as drawStatusLine prints them.
void statusTextCall(benchmark::State& state) {
  PlayScene scene;
  DisplayState& d = scene.ctx.display;
  resetViewport(d);
  setTextColour(d, 9);
  for (auto _ : state) {
    locateText(d, 1, 3);
    printText(d, "Energy", true);
    locateText(d, 1, 32);
    printText(d, "Score", false);
    printNumber(d, 12345);
    locateText(d, 1, 48);
    printText(d, "Bonus", false);
    printNumber(d, 9871);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(statusTextCall)->Name("primitive/printText status line");

// The whole status line: texts, energy bar, and the play viewport with its
// border set again.
void statusLineCall(benchmark::State& state) {
  PlayScene scene;
  for (auto _ : state) {
    scene.ctx.world.bonus = 9871;
    drawStatusLine(scene.ctx);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(statusLineCall)->Name("primitive/drawStatusLine");

}  // namespace
}  // namespace vs::bench
