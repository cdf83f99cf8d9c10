// The window drawn on the processor, present by present: drawing only the
// runs that changed leaves the window's pixels as drawing all of it does,
// with the overlay of a watched run over the picture and after it. SDL's
// offscreen driver gives the window pixels of its own and shows them
// nowhere.
#include "platform/sdl/window_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "support/scribble.h"

namespace vs {
namespace {

std::vector<uint32_t> windowPixels(SDL_Window* window) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  std::vector<uint32_t> pixels(static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * s->w,
                static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                sizeof(uint32_t) * static_cast<size_t>(s->w));
  }
  return pixels;
}

TEST(WindowPresenter, PresentsOfChangedRunsMatchAWholeRedraw) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    std::string failure;
    std::unique_ptr<WindowPresenter> window = WindowPresenter::open(failure, Drawing::processor);
    ASSERT_NE(window, nullptr) << failure;
    std::mt19937 random(3);
    for (auto [width, height] : {std::pair{1280, 960}, std::pair{1000, 750}}) {
      SDL_SetWindowSize(window->window(), width, height);
      const SDL_Surface* surface = SDL_GetWindowSurface(window->window());
      ASSERT_NE(surface, nullptr);
      // The window's own format, drawn into straight (not converted whole).
      ASSERT_EQ(surface->format->format, static_cast<uint32_t>(SDL_PIXELFORMAT_RGB888));
      ASSERT_EQ(surface->w, width);
      DisplayState d;
      setScreenMode(d, 12);
      for (size_t i = 0; i < d.frameBuffer.size(); ++i)
        d.frameBuffer[i] = static_cast<uint8_t>(i / 640 / 8 * 3 + i % 640 / 8 * 5) % 16;
      window->setOverlay(std::nullopt);
      window->invalidate();
      window->findChanges(d);
      window->present(d);
      for (int round = 0; round < 6; ++round) {
        testing::scribble(d, random, 300, 30, 16);
        // The overlay comes on for two presents, with another tick on the second.
        if (round == 2 || round == 3) {
          window->setOverlay(WatchStatus{round * 100, 1000, 2, false});
        } else {
          window->setOverlay(std::nullopt);
        }
        const std::string what = std::to_string(width) + "x" + std::to_string(height) + ", round " +
                                 std::to_string(round);
        ASSERT_TRUE(window->findChanges(d)) << what;
        window->present(d);
        const std::vector<uint32_t> drawn = windowPixels(window->window());
        window->invalidate();
        window->findChanges(d);
        window->present(d);
        const std::vector<uint32_t> whole = windowPixels(window->window());
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != whole[i];
        EXPECT_EQ(differing, 0u) << what;
      }
    }
  }
  SDL_Quit();
}

}  // namespace
}  // namespace vs
