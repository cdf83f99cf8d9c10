// Presenting: the window's own paths on the processor, as they run in play.
// The screen is looked at for what changed since it was shown, the changed
// runs go through one table of the palette's colours, and the scaler draws
// them into the window's pixels at 1280x960 (SDL's offscreen driver gives
// the window a surface of its own and shows it nowhere). On an X server
// (a private Xvfb) the game's own processor time is timed, not the server's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "game/game.h"
#include "platform/sdl/window_presenter.h"
#include "platform/shared/shown_screen.h"
#include "support/x_session.h"

namespace vs::bench {
namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Presents `screens` in turn, forth and back (so that each present shows
// what one frame changed, the turn at either end included), in a window of
// 1280x960, and counts what an average present had to draw. As in the game,
// the screen presented is one frame buffer, of which each frame rewrites
// what it changes: the rows that differ are copied into it from the next
// screen, outside the timing. With `put` other than none, in a window on
// Xvfb, timed by the processor time of this thread, SDL putting the
// window's pixels.
enum class Put { none, bySdl };
void presentInTurn(benchmark::State& state, const std::vector<DisplayState>& screens,
                   Put put = Put::none) {
  const bool onXServer = put != Put::none;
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

  std::optional<testing::XSession> x;
  if (onXServer) {
    if (!testing::XSession::available()) {
      state.SkipWithError("needs Xvfb, xdotool and ImageMagick");
      return;
    }
    x.emplace();
    if (!x->ready()) {
      state.SkipWithError("Xvfb did not start");
      return;
    }
    setenv("DISPLAY", x->display().c_str(), 1);
  }
  setenv("SDL_VIDEODRIVER", onXServer ? "x11" : "offscreen", 1);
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
    const bool sized = testing::eventually(
        [&] {
          SDL_PumpEvents();
          const SDL_Surface* surface = SDL_GetWindowSurface(window->window());
          return surface != nullptr && surface->w == 1280 && surface->h == 960;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10));
    if (!sized) state.SkipWithError("the window did not take 1280x960");
    DisplayState live = screens[0];
    window->invalidate();
    window->presentChanges(live);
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
      const double cpu0 = threadSeconds();
      window->presentChanges(live);
      state.SetIterationTime(onXServer ? threadSeconds() - cpu0 : secondsBetween(t0, Clock::now()));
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
// the rocks drifting, turning and wrapping round; in SDL's offscreen window,
// and in a window on an X server, scaled into the window's pixels that SDL
// puts.
void windowPresentPlay(benchmark::State& state, Put put) {
  PlayScene scene;
  presentInTurn(state, screensOfFrames(scene, 100), put);
}
BENCHMARK_CAPTURE(windowPresentPlay, offscreen, Put::none)
    ->Name("present/window, play")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(windowPresentPlay, bySdl, Put::bySdl)
    ->Name("present/window on X, scaled and put, play")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vs::bench
