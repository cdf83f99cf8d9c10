// Presenting: the indexed frame buffer turned through the palette into the
// true-colour picture the window shows.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "frame/procedures.h"
#include "platform/shared/picture.h"

namespace vs::bench {
namespace {

// The 640x480 screen of play with its busiest frame drawn.
void paletteConversion(benchmark::State& state) {
  PlayScene scene;
  scene.setBusiestFrame();
  runFrame(scene.ctx, scene.shipPrevX, scene.shipPrevY);
  const DisplayState& d = scene.ctx.display;
  const PictureSize size = pictureSize(d);
  std::vector<uint32_t> picture(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  for (auto _ : state) {
    renderPicture(d, picture.data());
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(picture.size() * sizeof(uint32_t)));
}
BENCHMARK(paletteConversion)
    ->Name("present/640x480 through the palette")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::bench
