// Presenting: the window's own path on the processor, as it runs in play.
// The screen is looked at for what changed since it was shown, the changed
// spans go through one table of the palette's colours, and the scaler draws
// them into the window's pixels at 1280x960 (SDL's offscreen driver gives
// the window a surface of its own and shows it nowhere). Two screens take
// turns, the one before the busiest frame and the one after: each present
// draws what that frame changes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "frame/procedures.h"
#include "platform/sdl/window_presenter.h"

namespace vs::bench {
namespace {

void windowPresent(benchmark::State& state) {
  PlayScene scene;
  scene.setBusiestFrame();
  const DisplayState before = scene.ctx.display;
  runFrame(scene.ctx, scene.shipPrevX, scene.shipPrevY);
  const DisplayState after = scene.ctx.display;

  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  std::string failure;
  {
    std::unique_ptr<WindowPresenter> window = WindowPresenter::open(failure, Drawing::processor);
    if (window == nullptr) {
      state.SkipWithError(failure.c_str());
      SDL_Quit();
      return;
    }
    SDL_SetWindowSize(window->window(), 1280, 960);
    window->invalidate();
    window->findChanges(before);
    window->present(before);
    bool odd = false;
    for (auto _ : state) {
      const DisplayState& d = odd ? before : after;
      odd = !odd;
      window->findChanges(d);
      window->present(d);
    }
  }
  SDL_Quit();
}
BENCHMARK(windowPresent)->Name("present/window, busiest frame")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::bench
