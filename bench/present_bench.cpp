// Presenting: the window's own path on the processor, as it runs in play.
// The screen is looked at for what changed since it was shown, the changed
// runs go through one table of the palette's colours, and the scaler draws
// them into the window's pixels at 1280x960 (SDL's offscreen driver gives
// the window a surface of its own and shows it nowhere).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "frame/procedures.h"
#include "platform/sdl/window_presenter.h"
#include "platform/shared/shown_screen.h"

namespace vs::bench {
namespace {

// Presents `screens` in turn, forth and back (so that each present shows
// what one frame changed, the turn at either end included), in a window of
// 1280x960, and counts what an average present had to draw. As in the game,
// the screen presented is one frame buffer, of which each frame rewrites
// what it changes: the rows that differ are copied into it from the next
// screen, outside the timing.
void presentInTurn(benchmark::State& state, const std::vector<DisplayState>& screens) {
  // The rows that differ between each screen and the next, and the rows,
  // runs and pixels the presents find changed.
  std::vector<std::vector<int>> differing(screens.size());
  double rows = 0, runs = 0, pixels = 0;
  {
    ShownScreen shown;
    ChangedSpans changes;
    bool whole = false;
    shown.changes(screens[0], changes, whole);
    shown.take(screens[0], changes, whole);
    for (size_t i = 1; i < screens.size(); ++i) {
      shown.changes(screens[i], changes, whole);
      for (int y = 0; y < changes.rows(); ++y) {
        if (changes.changed(y)) differing[i - 1].push_back(y);
        rows += changes.changed(y);
        runs += static_cast<double>(changes.row(y).size());
        for (const Span s : changes.row(y)) pixels += s.width();
      }
      shown.take(screens[i], changes, whole);
    }
  }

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
    DisplayState live = screens[0];
    window->invalidate();
    window->findChanges(live);
    window->present(live);
    const auto last = static_cast<int64_t>(screens.size()) - 1;
    int64_t at = 0, step = 1;
    for (auto _ : state) {
      if (at + step < 0 || at + step > last) step = -step;
      const size_t between = static_cast<size_t>(step > 0 ? at : at - 1);
      at += step;
      const DisplayState& next = screens[static_cast<size_t>(at)];
      const auto width = static_cast<size_t>(live.width);
      for (const int y : differing[between]) {
        std::copy_n(next.frameBuffer.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                    live.frameBuffer.begin() + static_cast<std::ptrdiff_t>(y * width));
      }
      const auto t0 = Clock::now();
      window->findChanges(live);
      window->present(live);
      state.SetIterationTime(secondsBetween(t0, Clock::now()));
    }
  }
  SDL_Quit();
  const double presents = static_cast<double>(screens.size() - 1);
  state.counters["rows"] = rows / presents;
  state.counters["runs"] = runs / presents;
  state.counters["pixels"] = pixels / presents;
}

// The screen of the scene as it is, then after each of `frames` frames.
std::vector<DisplayState> screensOfFrames(PlayScene& scene, int frames) {
  std::vector<DisplayState> screens{scene.ctx.display};
  for (int i = 0; i < frames; ++i) {
    runFrame(scene.ctx, scene.shipPrevX, scene.shipPrevY);
    screens.push_back(scene.ctx.display);
  }
  return screens;
}

// The busiest frame: the screen before it and the one after, in turn.
void windowPresent(benchmark::State& state) {
  PlayScene scene;
  scene.setBusiestFrame();
  presentInTurn(state, screensOfFrames(scene, 1));
}
BENCHMARK(windowPresent)
    ->Name("present/window, busiest frame")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Play as it goes: the screens of a hundred frames from the start of play,
// the rocks drifting, turning and wrapping round.
void windowPresentPlay(benchmark::State& state) {
  PlayScene scene;
  presentInTurn(state, screensOfFrames(scene, 100));
}
BENCHMARK(windowPresentPlay)
    ->Name("present/window, play")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::bench
