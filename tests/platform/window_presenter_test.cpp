// The window drawn on the processor, present by present: drawing only the
// runs that changed leaves the window's pixels as drawing all of it does,
// with the overlay of a watched run over the picture and after it. SDL's
// offscreen driver gives the window pixels of its own and shows them
// nowhere; on an X server, the runs the server enlarges itself are read
// back from the window.
#include "platform/sdl/window_presenter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "support/scribble.h"
#include "support/x_session.h"

// Last: it brings Xlib's macros, which the test framework's headers trip on.
#include <SDL_syswm.h>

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
  window.findChanges(d);
  window.present(d);
  for (int round = 0; round < 6; ++round) {
    testing::scribble(d, random, 300, 30, 16);
    if (round == 2 || round == 3) {
      window.setOverlay(WatchStatus{round * 100, 1000, 2, false});
    } else {
      window.setOverlay(std::nullopt);
    }
    if (notice) window.setNotice(round == 4 ? "Saved" : "");
    const std::string what = size + ", round " + std::to_string(round);
    EXPECT_TRUE(window.findChanges(d)) << what;
    window.present(d);
    presented(round, what);
    const std::vector<uint32_t> drawn = shown();
    window.letServerEnlarge(false);
    window.invalidate();
    window.findChanges(d);
    window.present(d);
    window.letServerEnlarge(true);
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

// What the X server shows of the window.
std::vector<uint32_t> shownPixels(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  return testing::windowPixels(info.info.x11.display, info.info.x11.window, width, height);
}

// A whole factor across (also beside black bands, and with rows blended
// down, as 320x200 in 1280x960) is enlarged by the server, first presents
// and redraws of the whole window too; a size between whole factors across,
// and a present with a notice over the picture, are drawn on the processor,
// and so is everything on a server without shared memory or the render
// extension (and nothing is said of it on the standard error). Either way
// the window shows what a whole redraw on the processor shows, through the
// overlay of a watched run and back, and through changes of size, of the
// screen's mode and of the drawing between presents.
struct ServerKind {
  const char* name;
  std::vector<std::string> without;  // extensions
  bool enlarges;
};

void PrintTo(const ServerKind& k, std::ostream* os) {
  *os << k.name;
}

class WindowEnlargedOnServer : public ::testing::TestWithParam<ServerKind> {};

TEST_P(WindowEnlargedOnServer, ShowsWhatTheProcessorDraws) {
  if (!testing::XSession::available()) GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";
  testing::XSession x("1600x1200x24", GetParam().without);
  ASSERT_TRUE(x.ready());
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    std::string failure;
    std::unique_ptr<WindowPresenter> window = WindowPresenter::open(failure, Drawing::processor);
    ASSERT_NE(window, nullptr) << failure;
    std::mt19937 random(5);
    struct Case {
      int width, height;
      bool onServer[2];  // in mode 12 (640x480) and in mode 13 (320x200)
    };
    for (const int mode : {12, 13}) {
      // At 1600x1200 the rows of 320x200 need more memory shared with the
      // server than the window opened with.
      for (const Case c : {Case{1280, 960, {true, true}}, Case{1400, 960, {true, true}},
                           Case{1000, 750, {false, false}}, Case{640, 480, {true, true}},
                           Case{1600, 1200, {false, true}}}) {
        SDL_SetWindowSize(window->window(), c.width, c.height);
        ASSERT_TRUE(testing::eventually(
            [&] {
              SDL_PumpEvents();
              const SDL_Surface* s = SDL_GetWindowSurface(window->window());
              return s != nullptr && s->w == c.width && s->h == c.height;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(10)))
            << c.width << "x" << c.height;
        presentAgainstWholeRedraws(
            *window, random, mode,
            "mode " + std::to_string(mode) + " at " + std::to_string(c.width) + "x" +
                std::to_string(c.height),
            true,
            [&] {
              // The server draws in its own time, and reads of the window
              // (on SDL's connection) may come before it has.
              window->finishDrawing();
              return shownPixels(window->window());
            },
            [&](int round, const std::string& what) {
              // The notice is drawn over the picture on the processor.
              EXPECT_EQ(window->enlargedOnServer(),
                        GetParam().enlarges && c.onServer[mode == 13] && round != 4)
                  << what;
            });
      }
    }
  }
  SDL_Quit();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowEnlargedOnServer,
                         ::testing::Values(ServerKind{"withBoth", {}, true},
                                           ServerKind{"withoutSharedMemory", {"MIT-SHM"}, false},
                                           ServerKind{"withoutRender", {"RENDER"}, false}),
                         [](const ::testing::TestParamInfo<ServerKind>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace vs
