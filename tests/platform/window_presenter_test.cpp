// The window drawn on the processor, present by present: drawing only the
// runs that changed leaves the window's pixels as drawing all of it does,
// with the overlay of a watched run over the picture and after it. SDL's
// offscreen driver gives the window pixels of its own and shows them
// nowhere.
#include "platform/sdl/window_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "machine/graphics.h"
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

// A first whole present of a screen in `mode`, then six of random changes
// (the overlay of a watched run over the third and fourth, with another tick
// on the fourth; with `notice`, a notice over the fifth): after each, what
// the window shows (`shown`) against what a whole redraw on the processor
// makes it show. `presented` hears of each of the six.
void presentAgainstWholeRedraws(WindowPresenter& window, std::mt19937& random, int mode,
                                const std::string& size, bool notice,
                                const std::function<std::vector<uint32_t>()>& shown,
                                const std::function<void(int, const std::string&)>& presented) {
  DisplayState d;
  setScreenMode(d, mode);
  const auto width = static_cast<size_t>(d.width);
  for (size_t i = 0; i < width * static_cast<size_t>(d.height); ++i)
    d.frameBuffer[i] = static_cast<uint8_t>(i / width / 8 * 3 + i % width / 8 * 5) % 16;
  window.setOverlay(std::nullopt);
  window.invalidate();
  window.presentChanges(d);
  for (int round = 0; round < 6; ++round) {
    testing::scribble(d, random, 300, 30, 16);
    if (round == 2 || round == 3) {
      window.setOverlay(WatchStatus{round * 100, 1000, 2, false});
    } else {
      window.setOverlay(std::nullopt);
    }
    if (notice) window.setNotice(round == 4 ? "Saved" : "");
    const std::string what = size + ", round " + std::to_string(round);
    EXPECT_TRUE(window.presentChanges(d)) << what;
    presented(round, what);
    const std::vector<uint32_t> drawn = shown();
    window.invalidate();
    window.presentChanges(d);
    const std::vector<uint32_t> whole = shown();
    ASSERT_FALSE(whole.empty()) << what;
    ASSERT_EQ(drawn.size(), whole.size()) << what;
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != whole[i];
    EXPECT_EQ(differing, 0u) << what;
  }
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
      presentAgainstWholeRedraws(
          *window, random, 12, std::to_string(width) + "x" + std::to_string(height), false,
          [&] { return windowPixels(window->window()); }, [](int, const std::string&) {});
    }
  }
  SDL_Quit();
}

// The rows of `pixels` (`width` wide) that hold the dark box of words.
std::pair<int, int> boxRowsOf(const std::vector<uint32_t>& pixels, int width) {
  int first = -1, end = 0;
  const int height = static_cast<int>(pixels.size()) / width;
  for (int y = 0; y < height; ++y) {
    int count = 0;
    for (int x = 0; x < width; ++x)
      count += (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == 0x101010;
    if (count < 50) continue;
    if (first < 0) first = y;
    end = y + 1;
  }
  return {std::max(first, 0), end};
}

// The words about the keys go where the layout puts them: the one line at
// the picture's foot, below a notice; the keys of watching just above the
// overlay's band, in place of the line while the overlay shows; the whole
// list in the middle. Taken away, they leave the window as it was.
TEST(WindowPresenter, TheWordsAboutTheKeysGoWhereTheLayoutPutsThem) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    std::string failure;
    std::unique_ptr<WindowPresenter> window = WindowPresenter::open(failure, Drawing::processor);
    ASSERT_NE(window, nullptr) << failure;
    SDL_SetWindowSize(window->window(), 1280, 960);
    DisplayState d;
    setScreenMode(d, 12);
    window->invalidate();
    window->presentChanges(d);
    const std::vector<uint32_t> bare = windowPixels(window->window());
    const auto shown = [&] {
      window->presentChanges(d);
      return boxRowsOf(windowPixels(window->window()), 1280);
    };
    const PictureLayout layout = window->layoutNow({640, 480});

    window->setKeyHelp({"Arrows turn and thrust"});
    const auto line = shown();
    const WindowPresenter::BoxPlace at = window->placeBox(true, layout, {640, 480});
    // (The box's grey edge, 2 pixels at this scale, is not its dark inside.)
    EXPECT_EQ(line, std::make_pair(at.y + 2, at.y + at.height - 2));
    EXPECT_GT(line.first, 960 * 9 / 10);
    EXPECT_LE(line.second, 960);
    window->setNotice("Saved");
    const WindowPresenter::BoxPlace notice = window->placeBox(false, layout, {640, 480});
    EXPECT_LE(notice.y + notice.height, line.first) << "the notice over the line";
    window->setNotice("");

    window->setWatchKeys({"Space pauses"});
    window->setOverlay(WatchStatus{10, 100, 2, false});
    const auto watching = shown();
    const int band = watchOverlayRows(480) * 2;
    EXPECT_EQ(watching.second + 2, 960 - band) << "the keys of watching stand on the overlay";
    window->setOverlay(std::nullopt);
    EXPECT_EQ(shown(), line) << "the line again once the overlay goes";

    window->setKeyHelp(std::vector<std::string>(24, "list"), KeyHelpPlace::middle);
    const auto list = shown();
    EXPECT_LT(list.first, 480);
    EXPECT_GT(list.second, 480);
    EXPECT_NEAR(list.first + list.second, 960, 2) << "the list is centred";

    window->setKeyHelp({});
    window->presentChanges(d);
    EXPECT_EQ(windowPixels(window->window()), bare) << "the words left something behind";

    // In the narrowest window the line of keys is wrapped to the picture's
    // width, not cut at its edges.
    SDL_SetWindowSize(window->window(), 320, 240);
    const PictureLayout narrow = window->layoutNow({640, 480});
    const std::string keys = "Arrows turn and thrust \xFA Space fires \xFA P pauses \xFA Esc ends";
    window->setKeyHelp({keys});
    const WindowPresenter::BoxPlace wrapped = window->placeBox(true, narrow, {640, 480});
    EXPECT_GE(wrapped.x, narrow.x);
    EXPECT_LE(wrapped.x + wrapped.width, narrow.x + narrow.width);
    EXPECT_EQ(wrapped.height, 2 * 16 + 2 * 6) << "in two lines";
    EXPECT_LE(wrapped.y + wrapped.height, narrow.y + narrow.height);
  }
  SDL_Quit();
}

}  // namespace
}  // namespace vs
