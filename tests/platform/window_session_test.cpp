// The real game in its window on a private X server: what it shows against
// the headless runner's pictures of the same moments, its keys, its sound
// (through SDL's disk audio driver) and its ending.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "machine/graphics.h"
#include "machine/machine.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/shared/screen_pixels.h"
#include "platform/shared/watch_overlay.h"
#include "sequences/sequences.h"
#include "signal_analysis.h"
#include "support/recorded_run.h"
#include "support/replay_run.h"
#include "support/scratch_folder.h"
#include "support/x_session.h"

namespace vs {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::RgbImage;
using testing::ScratchFolder;
using testing::XSession;
namespace fs = std::filesystem;

// The headless runner's picture of the moment its key script runs out.
struct Dump {
  RgbImage picture;
  long tick = -1;
};
std::optional<Dump> headlessDump(const fs::path& folder, const std::string& keys) {
  fs::create_directories(folder);
  if (!testing::copyTitlePicture(folder)) return std::nullopt;
  testing::writeWholeFile(folder / "keys.txt", keys);
  const testing::ReplayRun r =
      testing::runReplay(folder, {"--keys", "keys.txt", "--dump", "dump"}, false);
  Dump d;
  if (std::sscanf(r.exit.out.c_str(), "input ended at tick %ld", &d.tick) != 1) return std::nullopt;
  auto picture = testing::readPng((folder / "dump" / "final.png").string());
  if (!picture) return std::nullopt;
  d.picture = *picture;
  fs::remove_all(folder / "dump");
  return d;
}

bool sameRgb(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
bool lit(const uint8_t* p) {
  return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

// Compares the picture in the window with `expected`, pixel by pixel at the
// centre of each enlarged pixel, leaving out the band where smoothing mixes
// neighbours (pixels whose neighbours differ). With `litOnly`, compares only
// whether pixels are black. Rows from `endRow` down are left out.
struct Match {
  int compared = 0, differing = 0;
  bool exact() const { return compared > 1000 && differing == 0; }
};
Match comparePicture(const RgbImage& screen, const XSession::Geometry& window,
                     const RgbImage& expected, bool litOnly = false, int endRow = 1 << 30) {
  Match m;
  const PictureLayout l =
      layoutPicture(window.width, window.height, {expected.width, expected.height});
  const auto same = [&](const uint8_t* a, const uint8_t* b) {
    return litOnly ? lit(a) == lit(b) : sameRgb(a, b);
  };
  for (int y = 1; y + 1 < std::min(expected.height, endRow); ++y) {
    for (int x = 1; x + 1 < expected.width; ++x) {
      bool uniform = true;
      for (int dy = -1; dy <= 1 && uniform; ++dy) {
        for (int dx = -1; dx <= 1 && uniform; ++dx)
          uniform = same(expected.at(x + dx, y + dy), expected.at(x, y));
      }
      if (!uniform) continue;
      const int sx = window.x + l.x + (2 * x + 1) * l.width / (2 * expected.width);
      const int sy = window.y + l.y + (2 * y + 1) * l.height / (2 * expected.height);
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      ++m.compared;
      if (!same(screen.at(sx, sy), expected.at(x, y))) ++m.differing;
    }
  }
  return m;
}

// The share of the picture's pixels on the screen that show exactly the
// colour of the picture pixel they lie on. Sharp scaling mixes colours only
// in a band about one pixel wide at each edge; plain linear scaling all the
// way mixes nearly everything.
double unmixedShare(const RgbImage& screen, const XSession::Geometry& window,
                    const RgbImage& expected) {
  const PictureLayout l =
      layoutPicture(window.width, window.height, {expected.width, expected.height});
  int same = 0, all = 0;
  for (int y = 0; y < l.height; ++y) {
    for (int x = 0; x < l.width; ++x, ++all) {
      const int px = x * expected.width / l.width, py = y * expected.height / l.height;
      same += sameRgb(screen.at(window.x + l.x + x, window.y + l.y + y), expected.at(px, py));
    }
  }
  return static_cast<double>(same) / std::max(all, 1);
}

// The banner's rows above the line of keys the window shows over its foot
// until the banner's first key.
constexpr int kAboveTheKeys = 400;

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
    scratch_.emplace(std::string("window-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder_ = scratch_->path();
    ASSERT_TRUE(testing::copyTitlePicture(folder_));
    x_.emplace();
    ASSERT_TRUE(x_->ready()) << "Xvfb did not start";
  }
  void TearDown() override {
    game_.reset();
    x_.reset();
    scratch_.reset();
  }
  void startGame(const std::vector<std::string>& args = {}, const Child::Env& extraEnv = {}) {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    Child::Env env{{"DISPLAY", x_->display()},
                   {"SDL_AUDIODRIVER", "disk"},
                   {"SDL_DISKAUDIOFILE", (folder_ / "sound.raw").string()},
                   {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                   {"XDG_DATA_HOME", (folder_ / "data").string()},
                   {"XDG_PICTURES_DIR", (folder_ / "pictures").string()}};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    game_.emplace(argv, folder_, env);
    ASSERT_TRUE(game_->running()) << game_->err();
    ASSERT_TRUE(
        testing::eventually([&] { return (window_ = x_->gameWindow().value_or("")) != ""; }, 30s))
        << "no window";
  }
  XSession::Geometry geometry() { return x_->geometry(window_).value_or(XSession::Geometry{}); }
  RgbImage screenshot() {
    return x_->screenshot((folder_ / "screen.png").string()).value_or(RgbImage{});
  }
  bool shows(const RgbImage& expected, bool litOnly = false, int endRow = 1 << 30) {
    return comparePicture(screenshot(), geometry(), expected, litOnly, endRow).exact();
  }
  // What the game has written, its standard output and then its error.
  std::string log() const { return game_->out() + game_->err(); }
  // The game started is a copy of this build's in `folder`, where no title
  // picture is beside it.
  void startCopyIn(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(VS_GAME, folder / "voidskimmer", fs::copy_options::overwrite_existing);
    program_ = (folder / "voidskimmer").string();
  }
  std::string program_ = VS_GAME;
  // The game ends of itself within `limit` with `status`.
  void expectEnd(int status, std::chrono::milliseconds limit) {
    const testing::Exit e = game_->wait(limit);
    EXPECT_TRUE(e.exited) << e.describe();
    EXPECT_EQ(e.status, status) << e.describe();
  }

  std::optional<ScratchFolder> scratch_;
  fs::path folder_;
  std::optional<XSession> x_;
  std::optional<Child> game_;
  std::string window_;
};

TEST_F(WindowSession, PlaysThroughFromTheBannerToTheClosingScreen) {
  // The headless pictures: the banner's key wait, and the closing screen
  // after a key, the doors and a little play ended by Esc.
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  ASSERT_EQ(banner->picture.width, 640);
  const std::optional<Dump> closing =
      headlessDump(folder_ / "closing", std::to_string(banner->tick + 1) + " Space\n" +
                                            std::to_string(banner->tick + 150) + " Esc\n");
  ASSERT_TRUE(closing.has_value());
  ASSERT_EQ(closing->picture.width, 320);

  startGame();
  // The window opens at the largest 4:3 size that fits, and tells a window
  // manager how small it may go.
  const XSession::Geometry windowed = geometry();
  EXPECT_EQ(windowed.width, 1280);
  EXPECT_EQ(windowed.height, 960);
  // (The hints may come a moment after the window shows.)
  std::string hints;
  EXPECT_TRUE(testing::eventually(
      [&] {
        hints = x_->run({"xprop", "-id", window_, "WM_NORMAL_HINTS"}).out;
        return hints.find("minimum size: 320 by 240") != std::string::npos;
      },
      10s))
      << hints;

  ASSERT_TRUE(
      testing::eventually([&] { return shows(banner->picture, false, kAboveTheKeys); }, 90s, 250ms))
      << "the banner's key wait never showed as the headless runner draws it; "
      << comparePicture(screenshot(), geometry(), banner->picture).differing << " pixels differ";

  // Both fullscreen keys toggle and come back to the same window, and
  // neither releases the key wait. Without a window manager (as here) the
  // window itself covers the screen, and the picture is laid out for it.
  for (const std::string keys : {"alt+Return", "F11"}) {
    ASSERT_TRUE(x_->key(window_, keys));
    const XSession::Geometry fullscreen{0, 0, 1280, 1024};
    EXPECT_TRUE(testing::eventually(
        [&] {
          const XSession::Geometry g = geometry();
          return g.x == 0 && g.y == 0 && g.width == 1280 && g.height == 1024 &&
                 comparePicture(screenshot(), fullscreen, banner->picture, false, kAboveTheKeys)
                     .exact();
        },
        10s))
        << keys << " fullscreen";
    ASSERT_TRUE(x_->key(window_, keys));
    EXPECT_TRUE(
        testing::eventually([&] { return shows(banner->picture, false, kAboveTheKeys); }, 10s))
        << keys << " back";
    const XSession::Geometry g = geometry();
    EXPECT_EQ(g.x, windowed.x);
    EXPECT_EQ(g.y, windowed.y);
    EXPECT_EQ(g.width, windowed.width);
    EXPECT_EQ(g.height, windowed.height);
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(shows(banner->picture, false, kAboveTheKeys)) << "a fullscreen key started the doors";

  // A key opens the doors: the grey of the panels gives way.
  const uint8_t* grey = banner->picture.at(100, 240);
  const auto greyShare = [&] {
    const RgbImage s = screenshot();
    const XSession::Geometry g = geometry();
    int count = 0, all = 0;
    for (int y = 40; y < 460; y += 8) {
      for (int x = 20; x < 630; x += 8, ++all)
        count += sameRgb(s.at(g.x + 2 * x, g.y + 2 * y), grey);
    }
    return static_cast<double>(count) / all;
  };
  EXPECT_GT(greyShare(), 0.8);
  ASSERT_TRUE(x_->key(window_, "space"));
  EXPECT_TRUE(testing::eventually([&] { return greyShare() < 0.5; }, 10s))
      << "the doors did not open";

  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_->key(window_, "space"));  // fire
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(x_->key(window_, "Escape"));
  // (Above the closing screen's keys over its foot.)
  EXPECT_TRUE(testing::eventually([&] { return shows(closing->picture, true, 180); }, 15s))
      << "no closing screen; "
      << comparePicture(screenshot(), geometry(), closing->picture, true, 180).differing
      << " pixels differ";

  ASSERT_TRUE(x_->key(window_, "Return"));
  expectEnd(0, 10s);

  // The shot's cue: four tones of one step (82 or 83 samples) each, rising.
  std::vector<float> s;
  {
    std::ifstream in(folder_ / "sound.raw", std::ios::binary);
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
  }
  const std::vector<double> cue = {2000, 4000, 6000, 8000};
  bool found = false;
  for (size_t i = 0; i + 330 < s.size() && !found; ++i) {
    if (s[i] == 0 || (i > 0 && s[i - 1] != 0)) continue;
    size_t end = i;
    while (end < s.size() && s[end] != 0) ++end;
    if (end - i < 329) {
      i = end;
      continue;
    }
    found = true;
    for (size_t k = 0; k < 4; ++k) {
      const size_t a = i + k * 330 / 4, b = i + (k + 1) * 330 / 4;
      EXPECT_EQ(testing::strongestOf(s, a + 4, b - 4, cue, 48000), cue[k]) << k;
    }
    // Four steps of 2048 cycles are 329.6 samples, then a hit's tone or silence.
    if (end - i < 340) {
      EXPECT_LE(end - i, 331u);
    }
  }
  EXPECT_TRUE(found) << "no fire cue in " << s.size() << " samples";
}

// Watching a run: paused, stepped, seeked forward and back, and at a higher
// speed, the window shows exactly the screens the runner dumps of those
// ticks, under an overlay that goes away two seconds after the last key.
TEST_F(WindowSession, WatchingShowsTheTicksTheRunnerDraws) {
  fs::copy_file(testing::scriptPath("clear_level.keys"), folder_ / "run.keys");
  const testing::ReplayRun dumped =
      testing::runReplay(folder_, {"--keys", "run.keys", "--dump", "dump"}, false);
  ASSERT_EQ(dumped.status, 0) << dumped.output;
  const auto dumpOf = [&](long tick) {
    char name[32];
    std::snprintf(name, sizeof name, "tick-%06ld.png", tick);
    return testing::readPng((folder_ / "dump" / name).string()).value_or(RgbImage{});
  };
  // Above the overlay's band and the keys of watching over it (a box of
  // two lines, 44 pixels high at the scale of a 480-row picture).
  const auto showsAbove = [&](const RgbImage& screen, const RgbImage& expected) {
    return comparePicture(
               screen, geometry(), expected, false,
               expected.height - watchOverlayRows(expected.height) - 46 * expected.height / 480)
        .exact();
  };
  const auto showsTick = [&](long tick) {
    const RgbImage expected = dumpOf(tick);
    return testing::eventually([&] { return showsAbove(screenshot(), expected); }, 10s, 200ms);
  };

  startGame({"--watch", "run.keys"});
  ASSERT_TRUE(x_->key(window_, "space"));  // pause
  ASSERT_TRUE(x_->key(window_, "Home"));
  EXPECT_TRUE(showsTick(0)) << "the start";
  ASSERT_TRUE(x_->key(window_, "period"));
  EXPECT_TRUE(showsTick(1)) << "one tick on";
  ASSERT_TRUE(x_->key(window_, "Prior"));  // 30 s on: 546 ticks
  EXPECT_TRUE(showsTick(547)) << "a seek forward";
  ASSERT_TRUE(x_->key(window_, "Left"));  // 5 s back: 91 ticks, replayed from the start
  EXPECT_TRUE(showsTick(456)) << "a seek back";
  // The overlay is over the picture, not in it: once it has gone, the whole
  // picture is the tick's.
  EXPECT_FALSE(shows(dumpOf(456))) << "no overlay";
  EXPECT_TRUE(testing::eventually([&] { return shows(dumpOf(456)); }, 10s, 200ms))
      << "the overlay stays";

  // Four times the speed for a while: the ticks gone by, against the real
  // time between the keys, are more than twice what the normal speed gives.
  ASSERT_TRUE(x_->key(window_, "plus"));
  ASSERT_TRUE(x_->key(window_, "plus"));
  const auto resumed = std::chrono::steady_clock::now();
  ASSERT_TRUE(x_->key(window_, "space"));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(x_->key(window_, "space"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  std::this_thread::sleep_for(300ms);
  const RgbImage screen = screenshot();
  long shown = -1;
  for (long t = 457; t <= 762 && shown < 0; ++t) {
    if (showsAbove(screen, dumpOf(t))) shown = t;
  }
  ASSERT_GT(shown, 0) << "no tick's screen";
  EXPECT_GT(static_cast<double>(shown - 456), 2 * 18.2 * seconds * 0.9)
      << shown << " after " << seconds << " s";

  ASSERT_TRUE(x_->key(window_, "Escape"));
  expectEnd(0, 10s);
  // Watching wrote nothing: the run file as it was, and no run recorded.
  EXPECT_EQ(testing::readWholeFile(folder_ / "run.keys"),
            testing::readWholeFile(testing::scriptPath("clear_level.keys")));
  EXPECT_FALSE(fs::exists(folder_ / "data" / "voidskimmer" / "runs"));
  EXPECT_FALSE(fs::exists(folder_ / "config" / "voidskimmer" / "settings.json"))
      << "watching writes no settings";
}

// A run asking for days of the game's time is refused before the window
// opens; a seek to the end of the longest a file may hold, through the
// banner's wait, answers Esc and SIGTERM at once (and a seek looks at the
// events as it goes). The run is named as --runs lists it.
TEST_F(WindowSession, ASeekThroughALongWaitAnswersEscAndSigterm) {
  const fs::path runs = folder_ / "data" / "voidskimmer" / "runs";
  fs::create_directories(runs);
  testing::writeWholeFile(folder_ / "days.run", "# outcome closed score 0 ticks 999999999999999\n");
  const testing::Exit refused = testing::runChild({VS_GAME, "--watch", "days.run"}, folder_, 20s,
                                                  {{"DISPLAY", x_->display()}});
  EXPECT_TRUE(refused.exited && refused.status == 2) << refused.describe();
  EXPECT_NE(refused.err.find("past the last tick a replay plays"), std::string::npos)
      << refused.err;
  testing::writeWholeFile(runs / "2026-12-20_091500.run",
                          "# voidskimmer run\n# start-tick 786520\n"
                          "# outcome closed score 0 ticks 20000000\n");
  for (const bool bySignal : {false, true}) {
    startGame({"--watch", "2026-12-20_091500.run"});
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(x_->key(window_, "End"));
    std::this_thread::sleep_for(300ms);
    const auto asked = std::chrono::steady_clock::now();
    testing::Exit e;
    if (bySignal) {
      e = game_->stop(SIGTERM, 10s);
    } else {
      ASSERT_TRUE(x_->key(window_, "Escape"));
      e = game_->wait(10s);
    }
    EXPECT_TRUE(e.exited && e.status == 0) << e.describe();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << (bySignal ? "SIGTERM" : "Esc");
  }
}

// Watching an edited run says at which tick the game left the recorded
// checks, instead of silently playing another game.
TEST_F(WindowSession, WatchingAnEditedRunSaysWhereItLeavesTheRecording) {
  std::string run =
      testing::recordRun(testing::readWholeFile(testing::scriptPath("clear_level.keys")), folder_);
  const size_t at = run.find("\n200 Enter\n");
  ASSERT_NE(at, std::string::npos) << run;
  run.replace(at, 11, "\n201 Enter\n");
  testing::writeWholeFile(folder_ / "edited.run", run);
  startGame({"--watch", "edited.run"});
  ASSERT_TRUE(x_->key(window_, "Prior"));  // 30 s on, past tick 256
  EXPECT_TRUE(testing::eventually(
      [&] {
        return game_->err().find("voidskimmer: the game left the recorded run at tick 256 ") !=
               std::string::npos;
      },
      10s))
      << game_->err();
  ASSERT_TRUE(x_->key(window_, "Escape"));
  expectEnd(0, 10s);
}

TEST_F(WindowSession, ClosingTheWindowEndsTheGame) {
  startGame();
  std::this_thread::sleep_for(2s);  // somewhere in the title
  ASSERT_TRUE(x_->requestClose(window_));
  expectEnd(0, 10s);
}

// However the window goes (destroyed by another program while the title
// draws, while the banner waits for a key and nothing draws, or in play),
// the game ends at once, status 0, with one line.
TEST_F(WindowSession, LosingTheWindowEndsTheGameWithOneLine) {
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  for (const char* when : {"in the title", "at the banner", "in play"}) {
    SCOPED_TRACE(when);
    const std::string_view phase = when;
    startGame();
    if (phase == "in the title") {
      std::this_thread::sleep_for(1500ms);
    } else {
      ASSERT_TRUE(testing::eventually([&] { return shows(banner->picture, false, kAboveTheKeys); },
                                      90s, 250ms));
    }
    if (phase == "in play") {
      ASSERT_TRUE(x_->key(window_, "Return"));
      std::this_thread::sleep_for(4s);  // the doors open, and play runs
    }
    x_->run({"xdotool", "windowclose", window_});
    expectEnd(0, 10s);
    EXPECT_EQ(log(), "voidskimmer: the window was lost\n");
  }
}

// The pointer is hidden over the window; moving the mouse shows it, and it
// hides again once the mouse has been still a while.
TEST_F(WindowSession, PointerHidesOverThePicture) {
  startGame();
  x_->run({"xdotool", "mousemove", "600", "500"});
  EXPECT_TRUE(testing::eventually([&] { return x_->pointerHidden(); }, 10s)) << "never hidden";
  x_->run({"xdotool", "mousemove", "640", "520"});
  EXPECT_TRUE(testing::eventually([&] { return !x_->pointerHidden(); }, 2s)) << "not shown";
  EXPECT_TRUE(testing::eventually([&] { return x_->pointerHidden(); }, 5s)) << "not hidden again";
}

// Pixels of the dark box notices are drawn in, over the window.
int noticePixels(const RgbImage& screen) {
  int count = 0;
  for (size_t i = 0; i + 2 < screen.rgb.size(); i += 3)
    count += screen.rgb[i] == 0x10 && screen.rgb[i + 1] == 0x10 && screen.rgb[i + 2] == 0x10;
  return count;
}

// Tab in the flame runs the rest of the title at once, to the banner the
// headless runner draws; F12 keeps it as a PNG; in play, P holds everything
// still under its notice, and P again plays on.
TEST_F(WindowSession, SkipScreenshotAndPause) {
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  startGame();
  std::this_thread::sleep_for(1500ms);  // into the flame
  ASSERT_TRUE(x_->key(window_, "Tab"));
  const auto tab = std::chrono::steady_clock::now();
  ASSERT_TRUE(testing::eventually([&] { return shows(banner->picture, false, kAboveTheKeys); }, 30s,
                                  100ms));
  // Watching, the banner would come this long after the Tab.
  const auto watching =
      std::chrono::milliseconds(banner->tick * 1000 * kCyclesPerTick / kTimerHz) - 1500ms;
  EXPECT_LT(std::chrono::steady_clock::now() - tab, watching / 2) << "the title was not skipped";

  ASSERT_TRUE(x_->key(window_, "F12"));
  const fs::path shots = folder_ / "pictures" / "Voidskimmer";
  std::optional<RgbImage> shot;
  ASSERT_TRUE(testing::eventually(
      [&] {
        if (!fs::is_directory(shots) || fs::is_empty(shots)) return false;
        shot = testing::readPng(fs::directory_iterator(shots)->path().string());
        return shot.has_value();
      },
      10s));
  EXPECT_EQ(shot->width, 1280);
  EXPECT_EQ(shot->height, 960);
  EXPECT_TRUE(comparePicture(*shot, {0, 0, 1280, 960}, banner->picture).exact());
  EXPECT_EQ(noticePixels(*shot), 0) << "the notice is not part of the picture";
  EXPECT_TRUE(testing::eventually([&] { return noticePixels(screenshot()) > 1000; }, 5s))
      << "no notice names the screenshot";

  ASSERT_TRUE(x_->key(window_, "space"));
  std::this_thread::sleep_for(3s);  // the doors open, play begins
  ASSERT_TRUE(x_->key(window_, "p"));
  std::this_thread::sleep_for(500ms);
  const RgbImage paused = screenshot();
  EXPECT_GT(noticePixels(paused), 1000) << "no PAUSED notice";
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(screenshot().rgb, paused.rgb) << "something moved while paused";

  ASSERT_TRUE(x_->key(window_, "p"));
  EXPECT_TRUE(testing::eventually(
      [&] {
        const RgbImage now = screenshot();
        return noticePixels(now) == 0 && now.rgb != paused.rgb;
      },
      5s))
      << "play did not go on";
  ASSERT_TRUE(x_->key(window_, "Escape"));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_->key(window_, "Return"));
  expectEnd(0, 10s);
  EXPECT_EQ(log(), "");
}

// The rows of the window where the dark box of a notice or of the words
// about the keys lies: the first and the one past the last (0, 0 for none).
std::pair<int, int> boxRows(const RgbImage& screen, const XSession::Geometry& window) {
  int first = -1, end = 0;
  for (int y = 0; y < screen.height; ++y) {
    int count = 0;
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t* p = screen.at(x, y);
      count += p[0] == 0x10 && p[1] == 0x10 && p[2] == 0x10;
    }
    if (count < 100) continue;
    if (first < 0) first = y - window.y;
    end = y + 1 - window.y;
  }
  return {std::max(first, 0), end};
}

// The runs the window recorded, oldest first.
std::vector<fs::path> recordedRuns(const fs::path& folder) {
  std::vector<fs::path> runs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder / "data" / "voidskimmer" / "runs", ec))
    runs.push_back(e.path());
  std::sort(runs.begin(), runs.end());
  return runs;
}

// Every key line of a run, as "TICK NAME".
std::vector<std::string> keyLines(const std::string& run) {
  std::vector<std::string> lines;
  std::istringstream in(run);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The runner's verdict on a run: status 0 and "replayed exactly", or why not.
std::string replayVerdict(const fs::path& folder, const fs::path& run) {
  const testing::Exit e = testing::runChild({VS_REPLAY, "--keys", run.string()}, folder, 120s);
  if (e.exited && e.status == 0 && e.out.find("replayed exactly: ") != std::string::npos)
    return "replayed exactly";
  return e.describe() + e.out + e.err;
}

// The one line of keys shows over the picture at the banner's key wait, at
// its foot, and is not in the game's picture; F1 shows the whole list over
// the middle until the next key, and neither F1 nor that key reaches the
// game (the banner still waits, and the run holds neither); the first key
// of the banner takes the line away, and once the doors open no words about
// the keys show again.
TEST_F(WindowSession, TheKeysShowAtTheBannerAndGoWithAKey) {
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  startGame();
  std::this_thread::sleep_for(1s);
  const auto [titleTop, titleEnd] = boxRows(screenshot(), geometry());
  EXPECT_GT(titleTop, 960 * 3 / 4) << "no line of keys at the foot of the title";
  ASSERT_TRUE(x_->key(window_, "Tab"));
  // Above the line, the banner as the runner draws it.
  const auto bannerAbove = [&](int endRow) {
    return comparePicture(screenshot(), geometry(), banner->picture, false, endRow).exact();
  };
  ASSERT_TRUE(testing::eventually([&] { return bannerAbove(430); }, 30s, 100ms));
  std::pair<int, int> line;
  EXPECT_TRUE(testing::eventually(
      [&] {
        line = boxRows(screenshot(), geometry());
        return line.first > 860 && line.second <= 960;
      },
      5s))
      << "the line of keys at the banner lies in rows " << line.first << " to " << line.second;
  EXPECT_FALSE(bannerAbove(480)) << "no line over the picture's foot";

  ASSERT_TRUE(x_->key(window_, "F1"));
  std::pair<int, int> list;
  EXPECT_TRUE(testing::eventually(
      [&] {
        list = boxRows(screenshot(), geometry());
        return list.first < 300 && list.second > 700;
      },
      5s))
      << "no list of keys over the middle: rows " << list.first << " to " << list.second;
  ASSERT_TRUE(x_->key(window_, "x"));
  EXPECT_TRUE(testing::eventually([&] { return boxRows(screenshot(), geometry()) == line; }, 5s))
      << "the list did not go, or the line did not come back";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(bannerAbove(430)) << "F1 or the key after it reached the game";

  ASSERT_TRUE(x_->key(window_, "space"));  // the doors open
  EXPECT_TRUE(
      testing::eventually([&] { return boxRows(screenshot(), geometry()).second == 0; }, 5s))
      << "the line stays after the banner's key";
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(boxRows(screenshot(), geometry()).second, 0) << "words about the keys in play";
  }
  ASSERT_TRUE(x_->requestClose(window_));
  expectEnd(0, 10s);
  const std::vector<fs::path> runs = recordedRuns(folder_);
  ASSERT_EQ(runs.size(), 1u);
  const std::string run = testing::readWholeFile(runs[0]);
  const std::vector<std::string> keys = keyLines(run);
  ASSERT_EQ(keys.size(), 1u) << "only the banner's Space reached the game\n" << run;
  EXPECT_NE(keys[0].find(" Space"), std::string::npos) << run;
  EXPECT_EQ(replayVerdict(folder_, runs[0]), "replayed exactly");
}

// N at the closing screen, under the closing screen's own keys, plays again
// in the same window: the banner (the title skipped), the line of keys
// again, and a second run. The first run ends closed where N was pressed,
// the second as its game ended; each replays exactly, from a start tick of
// its own.
TEST_F(WindowSession, NAtTheClosingScreenPlaysAgain) {
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  const auto bannerAbove = [&] {
    return comparePicture(screenshot(), geometry(), banner->picture, false, 430).exact();
  };
  // The banner's key, the doors and a moment of play, then Esc (again,
  // should the doors' queue be full) to the closing screen.
  const auto playToTheClosingScreen = [&] {
    ASSERT_TRUE(testing::eventually(bannerAbove, 30s, 100ms)) << "no banner";
    ASSERT_TRUE(x_->key(window_, "space"));
    std::this_thread::sleep_for(6s);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(x_->key(window_, "Escape"));
      std::this_thread::sleep_for(1s);
    }
  };
  startGame();
  ASSERT_TRUE(x_->key(window_, "Tab"));
  playToTheClosingScreen();
  std::pair<int, int> closing;
  EXPECT_TRUE(testing::eventually(
      [&] {
        closing = boxRows(screenshot(), geometry());
        return closing.first > 860 && closing.second <= 960;
      },
      10s))
      << "no closing screen's keys at the foot: rows " << closing.first << " to " << closing.second;
  const auto n = std::chrono::steady_clock::now();
  ASSERT_TRUE(x_->key(window_, "n"));
  ASSERT_TRUE(testing::eventually(bannerAbove, 10s, 100ms)) << "no second game's banner";
  EXPECT_LT(std::chrono::steady_clock::now() - n, 5s) << "the title was not skipped";
  EXPECT_GT(boxRows(screenshot(), geometry()).first, 860) << "no line of keys at the second banner";
  playToTheClosingScreen();
  ASSERT_TRUE(x_->key(window_, "Return"));
  expectEnd(0, 10s);
  EXPECT_EQ(log(), "");

  const std::vector<fs::path> runs = recordedRuns(folder_);
  ASSERT_EQ(runs.size(), 2u);
  const std::string first = testing::readWholeFile(runs[0]);
  const std::string second = testing::readWholeFile(runs[1]);
  EXPECT_NE(first.find("# outcome closed score "), std::string::npos) << first;
  EXPECT_NE(second.find("# outcome quit score "), std::string::npos) << second;
  for (const std::string& run : {first, second}) {
    const std::vector<std::string> keys = keyLines(run);
    ASSERT_FALSE(keys.empty()) << run;
    EXPECT_NE(keys.front().find(" Space"), std::string::npos) << "the banner's key\n" << run;
    EXPECT_EQ(run.find(" n\n"), std::string::npos) << "N reached the game\n" << run;
  }
  const auto startTick = [](const std::string& run) {
    const size_t at = run.find("# start-tick ");
    return at == std::string::npos ? -1L : std::stol(run.substr(at + 13));
  };
  // From the real clock: the first game's title skipped on virtual time
  // counts its ticks, not the real time it took.
  EXPECT_GT(startTick(second), startTick(first) + 5 * 18) << first << second;
  for (const fs::path& run : runs)
    EXPECT_EQ(replayVerdict(folder_, run), "replayed exactly") << run;
  const nlohmann::json settings = nlohmann::json::parse(
      testing::readWholeFile(folder_ / "config" / "voidskimmer" / "settings.json"));
  EXPECT_EQ(settings["volume"], 10);
}

// A pictures folder that cannot be made: a notice, nothing written, and the
// game goes on.
TEST_F(WindowSession, ScreenshotToAnUnwritableFolderIsOnlyANotice) {
  std::ofstream(folder_ / "not-a-folder") << "x";
  startGame({}, {{"XDG_PICTURES_DIR", (folder_ / "not-a-folder").string()}});
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_->key(window_, "F12"));
  EXPECT_TRUE(testing::eventually([&] { return noticePixels(screenshot()) > 1000; }, 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(game_->running()) << "the game ended";
  EXPECT_TRUE(fs::is_regular_file(folder_ / "not-a-folder"));
  EXPECT_EQ(log(), "");
}

// The window's settings are remembered from one game to the next; the
// command line goes over them; a file that cannot be read is named with its
// line, the defaults are used, and the file is left as it was.
TEST_F(WindowSession, SettingsSurviveARestartAndABrokenFileIsKept) {
  const fs::path file = folder_ / "config" / "voidskimmer" / "settings.json";
  const auto closeAndEnd = [&] {
    ASSERT_TRUE(x_->requestClose(window_));
    expectEnd(0, 10s);
  };
  startGame();
  for (const std::string keys : {"minus", "minus", "minus", "m", "F11"}) {
    ASSERT_TRUE(x_->key(window_, keys));
  }
  ASSERT_TRUE(testing::eventually([&] { return geometry().height == 1024; }, 10s));
  closeAndEnd();
  EXPECT_EQ(log(), "");
  const nlohmann::json saved = nlohmann::json::parse(testing::readWholeFile(file));
  EXPECT_EQ(saved["volume"], 7);
  EXPECT_EQ(saved["muted"], true);
  EXPECT_EQ(saved["fullscreen"], true);
  EXPECT_EQ(saved["window"]["width"], 1280) << "the windowed size, not the fullscreen one";
  EXPECT_EQ(saved["window"]["height"], 960);

  startGame();  // fullscreen, as left
  EXPECT_TRUE(testing::eventually([&] { return geometry().height == 1024; }, 10s));
  closeAndEnd();
  startGame({"--windowed"});
  EXPECT_TRUE(testing::eventually([&] { return geometry().height == 960; }, 10s));
  closeAndEnd();

  const std::string broken = "{\n  \"volume\": 7,\n  oops\n}\n";
  std::ofstream(file) << broken;
  startGame();
  EXPECT_TRUE(testing::eventually([&] { return geometry().height == 960; }, 10s));
  closeAndEnd();
  EXPECT_EQ(log(), "voidskimmer: settings file " + file.string() +
                       " line 3: not understood; playing with the defaults\n");
  EXPECT_EQ(testing::readWholeFile(file), broken);
}

// A settings file that cannot be used stops no start: a folder, a link to
// an endless device, a pipe no one writes, a number beyond a double, a
// window larger than any screen. Each costs one warning line, which the
// window shows as a notice too, and the game opens and plays.
TEST_F(WindowSession, NoSettingsFileStopsTheGameFromStarting) {
  const fs::path file = folder_ / "config" / "voidskimmer" / "settings.json";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;
  };
  const auto text = [&](const char* t) { return [&file, t] { testing::writeWholeFile(file, t); }; };
  const Case cases[] = {
      {"a folder", [&] { fs::create_directories(file); },
       " is a folder; playing with the defaults"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); },
       " is not a regular file; playing with the defaults"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       " is not a regular file; playing with the defaults"},
      {"1e400", text("{\"volume\":1e400}"), ": not understood; playing with the defaults"},
      {"100000x100000",
       text("{\"window\": {\"x\": 0, \"y\": 0, \"width\": 100000, \"height\": 100000}}"),
       " line 1: \"height\" is not between 1 and 4320; taken as 4320"},
      // Last: a key name that is no key is left out alone, and kept in the file.
      {"a key misspelt", text("{\"keys\": {\"fire\": \"Spcae\", \"up\": \"W\"}}"),
       ": \"fire\" is \"Spcae\", which is no key's name; left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    c.make();
    startGame({"--windowed"});
    // (A window of the largest size runs past this screen's foot, and its
    // notice with it.)
    if (std::string(c.name) != "100000x100000") {
      EXPECT_TRUE(testing::eventually([&] { return noticePixels(screenshot()) > 1000; }, 5s))
          << "no notice";
    }
    ASSERT_TRUE(x_->requestClose(window_));
    expectEnd(0, 10s);
    const std::string err = game_->err();
    EXPECT_EQ(err.rfind("voidskimmer: settings file " + file.string(), 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  const nlohmann::json saved = nlohmann::json::parse(testing::readWholeFile(file));
  EXPECT_EQ(saved["keys"]["fire"], "Spcae");
  EXPECT_EQ(saved["keys"]["up"], "W");
}

// Without its title picture the game shows its error screen as ever, and
// says on its error output which file it missed, and where.
TEST_F(WindowSession, MissingPictureIsNamedOnTheErrorOutput) {
  fs::remove(folder_ / kTitlePictureFile);
  startCopyIn(folder_ / "bin");
  startGame();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_->key(window_, "space"));
  expectEnd(1, 10s);
  const std::string here = fs::canonical(folder_).string();
  EXPECT_EQ(game_->err(), "voidskimmer: cannot find vskim.vsk: looked in '" + here + "', '" + here +
                              "/bin' and '" + here + "/share/voidskimmer'\n");
  // The build's own game, started in the same folder, finds the picture
  // beside itself and plays.
  program_ = VS_GAME;
  startGame();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(x_->key(window_, "space"));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(game_->running()) << game_->err();
  ASSERT_TRUE(x_->requestClose(window_));
  expectEnd(0, 10s);
  EXPECT_EQ(game_->err(), "");
}

// The command line: help and version on standard output, a bad argument
// one line and status 2, and no window either way. A daily challenge whose
// board cannot be reached is one line and status 1, before any window
// (there is no display to open one on); a build that sends no scores
// refuses the challenge as a bad argument.
TEST(GameCommandLine, HelpVersionAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"--help"}, 0, "F12"},
      {{"--help"}, 0, "  --challenge URL     play the daily challenge of the score board at URL\n"},
      {{"--version"}, 0, "voidskimmer 1.0\n"},
      {{"--bogus"}, 2, "voidskimmer: unknown argument '--bogus'; usage: voidskimmer ["},
      {{"--watch"}, 2, "voidskimmer: --watch needs RUNFILE; usage: "},
      {{"--fullscreen", "--windowed"}, 2, "only one of them"},
      {{"--runs", "--watch", "x"}, 2, "--runs and --watch do not go together"},
      {{"--challenge", "http://h", "--watch", "x"},
       2,
       "--watch and --challenge do not go together"},
      {{"--challenge"}, 2, "voidskimmer: --challenge needs URL; usage: "},
#ifdef VS_HAVE_SCORE_SENDING
      {{"--challenge", "ftp://h"},
       2,
       "voidskimmer: --challenge 'ftp://h' is not an address starting http:// or https://; "},
      {{"--challenge", "http://127.0.0.1:1/"},
       1,
       "voidskimmer: no daily challenge from http://127.0.0.1:1: the board at 127.0.0.1:1 cannot "
       "be reached\n"},
#else
      {{"--challenge", "http://127.0.0.1:1/"},
       2,
       "voidskimmer: --challenge asks a board, which this build does not (built without "
       "sending scores); usage: "},
#endif
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{VS_GAME};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing::Exit e =
        testing::runChild(argv, fs::temp_directory_path(), 20s, {{"DISPLAY", std::nullopt}});
    EXPECT_TRUE(e.exited) << c.args[0];
    EXPECT_EQ(e.status, c.status) << c.args[0];
    const std::string& text = c.status == 0 ? e.out : e.err;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.args[0] << ": " << text;
    if (c.status != 0) {
      EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
      EXPECT_EQ(e.out, "");
    }
  }
}

// Under a window manager: it keeps the window at least 320x240 when asked
// for less, fullscreen covers the screen with the picture laid out for it,
// and the window destroyed under it still ends the game quietly.
TEST_F(WindowSession, UnderAWindowManager) {
  if (!x_->startWindowManager()) GTEST_SKIP() << "openbox is not installed";
  const std::optional<Dump> banner = headlessDump(folder_ / "banner", "");
  ASSERT_TRUE(banner.has_value());
  // Where the window really is on the screen: xdotool counts the frame the
  // manager puts around it twice.
  const auto onScreen = [&] {
    XSession::Geometry g;
    const testing::Exit e = x_->run({"xwininfo", "-id", window_});
    for (auto [label, field] : {std::pair{"Absolute upper-left X:", &g.x},
                                {"Absolute upper-left Y:", &g.y},
                                {"Width:", &g.width},
                                {"Height:", &g.height}}) {
      const size_t at = e.out.find(label);
      if (at != std::string::npos) *field = std::atoi(e.out.c_str() + at + std::strlen(label));
    }
    return g;
  };
  const auto showsBanner = [&](bool litOnly) {
    return comparePicture(screenshot(), onScreen(), banner->picture, litOnly, kAboveTheKeys)
        .exact();
  };
  startGame();
  ASSERT_TRUE(x_->key(window_, "Tab"));
  ASSERT_TRUE(testing::eventually([&] { return showsBanner(false); }, 30s, 100ms));

  x_->run({"xdotool", "windowsize", "--sync", window_, "50", "40"});
  EXPECT_TRUE(testing::eventually(
      [&] {
        const XSession::Geometry g = onScreen();
        return g.width == 320 && g.height == 240;
      },
      10s))
      << onScreen().width << "x" << onScreen().height;
  EXPECT_TRUE(testing::eventually([&] { return showsBanner(true); }, 10s))
      << "the small window shows no picture";

  ASSERT_TRUE(x_->key(window_, "F11"));
  EXPECT_TRUE(testing::eventually(
      [&] {
        const XSession::Geometry g = onScreen();
        return g.width == 1280 && g.height == 1024 && showsBanner(false);
      },
      10s))
      << onScreen().width << "x" << onScreen().height;

  x_->run({"xdotool", "windowclose", window_});
  expectEnd(0, 10s);
  EXPECT_EQ(log(), "voidskimmer: the window was lost\n");
}

// The numbers of an X property of `window` ("-root" for the root window),
// as xprop prints them: "NAME(CARDINAL) = 1, 2, 3".
std::vector<int> propertyNumbers(const XSession& x, const std::string& window,
                                 const std::string& name) {
  const testing::Exit e =
      x.run(window == "-root" ? std::vector<std::string>{"xprop", "-root", name}
                              : std::vector<std::string>{"xprop", "-id", window, name});
  std::vector<int> numbers;
  const size_t equals = e.out.find('=');
  if (equals == std::string::npos) return numbers;
  std::istringstream in(e.out.substr(equals + 1));
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::atoi(item.c_str()));
  return numbers;
}

// Under a window manager on a screen smaller than the largest window: the
// whole frame (the manager's title bar and borders counted) lies inside the
// work area at the first start, with a remembered size larger than the
// screen, and at every one of ten starts; the remembered place does not
// move from one start to the next.
TEST_F(WindowSession, TheFrameLiesInsideTheWorkAreaAndItsPlaceHolds) {
  x_.emplace("1366x768x24");
  ASSERT_TRUE(x_->ready()) << "Xvfb did not start";
  if (!x_->startWindowManager()) GTEST_SKIP() << "openbox is not installed";
  const fs::path file = folder_ / "config" / "voidskimmer" / "settings.json";
  // The frame's rectangle on the screen, once the manager has framed it.
  const auto frameInside = [&](std::string& why) {
    const std::vector<int> extents = propertyNumbers(*x_, window_, "_NET_FRAME_EXTENTS");
    const std::vector<int> area = propertyNumbers(*x_, "-root", "_NET_WORKAREA");
    const testing::Exit e = x_->run({"xwininfo", "-id", window_});
    XSession::Geometry g;
    for (auto [label, field] : {std::pair{"Absolute upper-left X:", &g.x},
                                {"Absolute upper-left Y:", &g.y},
                                {"Width:", &g.width},
                                {"Height:", &g.height}}) {
      const size_t at = e.out.find(label);
      if (at != std::string::npos) *field = std::atoi(e.out.c_str() + at + std::strlen(label));
    }
    if (extents.size() != 4 || area.size() < 4 || g.width == 0) {
      why = "no frame or work area yet";
      return false;
    }
    const int left = g.x - extents[0], top = g.y - extents[2];
    const int right = g.x + g.width + extents[1], bottom = g.y + g.height + extents[3];
    why = "frame " + std::to_string(left) + "," + std::to_string(top) + " to " +
          std::to_string(right) + "," + std::to_string(bottom) + " in the work area " +
          std::to_string(area[0]) + "," + std::to_string(area[1]) + " " + std::to_string(area[2]) +
          "x" + std::to_string(area[3]);
    return extents[2] > 0 && left >= area[0] && top >= area[1] && right <= area[0] + area[2] &&
           bottom <= area[1] + area[3];
  };
  const auto startAndClose = [&] {
    startGame();
    std::string why;
    EXPECT_TRUE(testing::eventually([&] { return frameInside(why); }, 10s)) << why;
    EXPECT_TRUE(x_->requestClose(window_));
    expectEnd(0, 10s);
    const nlohmann::json saved = nlohmann::json::parse(testing::readWholeFile(file));
    return saved.contains("window") ? saved["window"] : nlohmann::json{};
  };

  const nlohmann::json first = startAndClose();
  for (int start = 1; start < 10; ++start) {
    const nlohmann::json now = startAndClose();
    EXPECT_EQ(now, first) << "start " << start;
  }

  std::ofstream(file) << R"({ "window": { "x": 200, "y": 150, "width": 2400, "height": 1800 } })";
  const nlohmann::json clamped = startAndClose();
  EXPECT_LE(clamped["width"], 1366);
  EXPECT_LE(clamped["height"], 768);
}

// Watching a run that ended with the ship destroyed, seeking back from its
// end (End, then PgDn; End, then Left twice) starts it again and goes on,
// at several window sizes, under a window manager.
TEST_F(WindowSession, SeekingBackFromTheEndOfARunGoesOn) {
  if (!x_->startWindowManager()) GTEST_SKIP() << "openbox is not installed";
  // The run as the window records it, its outcome saying where it ended: a
  // short one (the ship destroyed soon, the closing screen ended at tick
  // 1000), so that a seek back from its end lands in play, on a screen of
  // another size than the closing screen it leaves.
  std::ofstream(folder_ / "destroyed.run")
      << "# voidskimmer run\n# version 1.0\n# outcome destroyed score 0 ticks 1000\n"
      << "200 Enter\n1000 Enter\n";
  for (const auto& [width, height] : {std::pair{"640", "480"}, {"1000", "750"}, {"1280", "960"}}) {
    SCOPED_TRACE(std::string(width) + "x" + height);
    startGame({"--watch", "destroyed.run"});
    x_->run({"xdotool", "windowsize", "--sync", window_, width, height});
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"End", "Next"}, {"End", "Left", "Left"}}) {
      for (const std::string& key : keys) {
        ASSERT_TRUE(x_->key(window_, key));
        std::this_thread::sleep_for(300ms);
      }
      std::this_thread::sleep_for(1s);
      ASSERT_TRUE(game_->running()) << game_->wait(0ms).describe();
    }
    ASSERT_TRUE(x_->key(window_, "Escape"));
    expectEnd(0, 10s);
    EXPECT_EQ(log(), "");
  }
}

// A resize is drawn within a frame of the game (60 ms) while the game
// waits for a key at the banner, while it is paused, and while a watched run
// is paused: the window shows the picture laid out anew, not what it showed
// before cropped to the new size.
TEST_F(WindowSession, AResizeIsDrawnWithinAFrame) {
  fs::copy_file(testing::scriptPath("clear_level.keys"), folder_ / "run.keys");
  struct Case {
    const char* name;
    std::vector<std::string> args, keys;
  };
  for (const Case& c : {Case{"banner", {}, {"Tab"}}, Case{"paused", {}, {"Tab", "p"}},
                        Case{"watching", {"--watch", "run.keys"}, {"space"}}}) {
    SCOPED_TRACE(c.name);
    startGame(c.args);
    for (const std::string& key : c.keys) ASSERT_TRUE(x_->key(window_, key));
    std::this_thread::sleep_for(2500ms);  // the title skipped, the notices gone
    for (const auto& [width, height] : {std::pair{900, 700}, {1100, 800}, {700, 900}}) {
      const XSession::Geometry before = geometry();
      const std::vector<uint32_t> old = x_->pixels(window_, before.width, before.height);
      ASSERT_FALSE(old.empty());
      // What the window shows at the new size while nothing draws it anew.
      const auto stale = [&](const std::vector<uint32_t>& now) {
        for (int y = 0; y < std::min(height, before.height); ++y) {
          for (int x = 0; x < std::min(width, before.width); ++x) {
            if (now[static_cast<size_t>(y) * width + x] !=
                old[static_cast<size_t>(y) * before.width + x])
              return false;
          }
        }
        return true;
      };
      x_->run({"xdotool", "windowsize", "--sync", window_, std::to_string(width),
               std::to_string(height)});
      const auto resized = std::chrono::steady_clock::now();
      std::vector<uint32_t> now;
      do {
        now = x_->pixels(window_, width, height);
      } while (!now.empty() && stale(now) && std::chrono::steady_clock::now() - resized < 2s);
      const auto took = std::chrono::steady_clock::now() - resized;
      EXPECT_LT(took, 60ms * VS_SLOW_BUILD_FACTOR)
          << width << "x" << height << ": " << std::chrono::duration<double>(took).count() << " s";
      // What showed first was the whole picture, as it stays.
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(x_->pixels(window_, width, height), now) << width << "x" << height;
    }
    ASSERT_TRUE(x_->requestClose(window_));
    expectEnd(0, 10s);
  }
}

// Under a Wayland compositor without X (Debian's weston, nested in the X
// server, and the game told of no X display): the game draws its title and
// plays, on the processor path and by the automatic choice, and ends as
// ever on SIGTERM. A Wayland client cannot place its window: the place
// remembered stays as it was, the size is remembered.
TEST_F(WindowSession, PlaysUnderAWaylandCompositor) {
#if defined(__SANITIZE_ADDRESS__)
  // SDL's Wayland driver backs every window with OpenGL, here rasterised on
  // the processor.
  GTEST_SKIP() << "OpenGL rasterised on the processor cannot run under AddressSanitizer";
#endif
  if (!testing::onPath("weston")) GTEST_SKIP() << "weston is not installed";
  const fs::path runtime = folder_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::string socket = "voidskimmer-test";
  Child weston({"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket,
                "--width=1024", "--height=768"},
               folder_, {{"DISPLAY", x_->display()}, {"XDG_RUNTIME_DIR", runtime.string()}});
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(runtime / socket); }, 10s))
      << "weston did not start: " << weston.err();
  const fs::path settings = folder_ / "config" / "voidskimmer" / "settings.json";
  fs::create_directories(settings.parent_path());
  // The title's fire and lettering: orange and yellow on the screen.
  const auto titleShows = [&] {
    const RgbImage screen = screenshot();
    int fiery = 0;
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x) {
        const uint8_t* p = screen.at(x, y);
        fiery += p[0] > 200 && p[1] > 60 && p[2] < 80;
      }
    }
    return fiery > 5000;
  };
  for (const std::optional<std::string>& renderer :
       {std::optional<std::string>("software"), std::optional<std::string>()}) {
    SCOPED_TRACE(renderer.value_or("automatic"));
    std::ofstream(settings)
        << R"({ "window": { "x": 123, "y": 45, "width": 800, "height": 600 } })";
    game_.emplace(std::vector<std::string>{VS_GAME}, folder_,
                  Child::Env{{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", socket},
                             {"SDL_VIDEODRIVER", "wayland"},
                             {"XDG_RUNTIME_DIR", runtime.string()},
                             {"SDL_AUDIODRIVER", "dummy"},
                             {"VOIDSKIMMER_RENDERER", renderer},
                             {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                             {"XDG_DATA_HOME", (folder_ / "data").string()}});
    EXPECT_TRUE(testing::eventually([&] { return titleShows(); }, 20s, 250ms))
        << "no title on the screen";
    ASSERT_TRUE(game_->running()) << game_->wait(0ms).describe();
    const testing::Exit e = game_->stop(SIGTERM, 10s);
    ASSERT_TRUE(e.exited) << e.describe();
    EXPECT_EQ(e.status, 0) << e.describe();
    EXPECT_EQ(e.err, "") << e.describe();
    const nlohmann::json saved = nlohmann::json::parse(testing::readWholeFile(settings));
    EXPECT_EQ(saved["window"]["x"], 123);
    EXPECT_EQ(saved["window"]["y"], 45);
    EXPECT_EQ(saved["window"]["width"], 800);
    EXPECT_EQ(saved["window"]["height"], 600);
  }
}

TEST_F(WindowSession, MissingDisplayIsOneLineAndStatusOne) {
  game_.emplace(std::vector<std::string>{VS_GAME}, folder_,
                Child::Env{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
  expectEnd(1, 10s);
  const std::string out = log();
  EXPECT_NE(out.find("voidskimmer: cannot open a window"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// VOIDSKIMMER_RENDERER takes what the settings file takes: every one of
// those gets as far as the window (here none), any other name is refused.
TEST_F(WindowSession, RendererNamesAreThoseOfTheSettingsFile) {
  for (const auto& [name, said] : {std::pair{"auto", "cannot open a window"},
                                   {"software", "cannot open a window"},
                                   {"gpu", "cannot open a window"},
                                   {"fast", "VOIDSKIMMER_RENDERER is \"fast\", not auto"}}) {
    const testing::Exit e = testing::runChild({VS_GAME}, folder_, 10s,
                                              Child::Env{{"DISPLAY", std::nullopt},
                                                         {"WAYLAND_DISPLAY", std::nullopt},
                                                         {"VOIDSKIMMER_RENDERER", name}});
    ASSERT_TRUE(e.exited) << name << ": " << e.describe();
    EXPECT_EQ(e.status, 1) << name;
    EXPECT_NE(e.err.find(said), std::string::npos) << name << ": " << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << name << ": " << e.err;
  }
}

// The widest run of pixels along a row of the picture on the screen whose
// colour is none of the picture's: the width of the blend at an edge.
int widestBlend(const RgbImage& screen, const XSession::Geometry& window,
                const RgbImage& expected) {
  const PictureLayout l =
      layoutPicture(window.width, window.height, {expected.width, expected.height});
  const auto inPicture = [&](const uint8_t* p) {
    for (int x = 0; x < expected.width; ++x) {
      if (sameRgb(p, expected.at(x, 0))) return true;
    }
    return false;
  };
  int widest = 0;
  for (int y = 0; y < l.height; y += 7) {
    int run = 0;
    for (int x = 0; x < l.width; ++x) {
      run = inPicture(screen.at(window.x + l.x + x, window.y + l.y + y)) ? 0 : run + 1;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

// Both ways of drawing the window, through the renderer (here OpenGL
// rasterised on the processor) and straight on the processor, show the same
// sharp picture: exact at whole multiples, smoothed only between pixels, and
// at most one pixel of blend at each edge between whole multiples.
void expectSharpPicture(Drawing drawing) {
  {
    XSession server("1400x1050x24");
    ASSERT_TRUE(server.ready());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string failure;
    auto platform = SdlPlatform::create(failure, drawing);
    ASSERT_NE(platform, nullptr) << failure;
    EXPECT_EQ(platform->drawsOnProcessor(), drawing == Drawing::processor);
    // Stripes three pixels wide, in three colours.
    Machine m(*platform);
    setScreenMode(m.display, 12);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x)
        m.display.frameBuffer[static_cast<size_t>(y) * 640 + x] =
            static_cast<uint8_t>(std::array{1, 14, 15}[x / 3 % 3]);
    }
    RgbImage expected{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
    std::vector<uint32_t> argb(640 * 480);
    renderPicture(m.display, argb.data());
    for (size_t i = 0; i < argb.size(); ++i) {
      for (int k = 0; k < 3; ++k)
        expected.rgb[i * 3 + k] = static_cast<uint8_t>(argb[i] >> (16 - 8 * k));
    }
    const ScratchFolder shots("window-drawing");
    const fs::path shot = shots / "screen.png";
    for (auto [width, height] : {std::pair{1280, 960}, std::pair{1000, 750}, std::pair{1366, 768},
                                 std::pair{1400, 1000}}) {
      SDL_SetWindowSize(platform->window(), width, height);
      SDL_SetWindowPosition(platform->window(), 0, 0);
      const bool shown = testing::eventually(
          [&] {
            platform->wait(platform->now() + kCyclesPerTick, false);
            const Match match =
                comparePicture(server.screenshot(shot.string()).value_or(RgbImage{}),
                               {0, 0, width, height}, expected);
            return match.exact();
          },
          10s, 200ms);
      EXPECT_TRUE(shown) << width << "x" << height;
      const RgbImage screen = server.screenshot(shot.string()).value_or(RgbImage{});
      ASSERT_EQ(screen.width, 1400);
      EXPECT_GT(unmixedShare(screen, {0, 0, width, height}, expected), 0.6)
          << width << "x" << height;
      EXPECT_LE(widestBlend(screen, {0, 0, width, height}, expected), 1) << width << "x" << height;
    }
  }
}

// Whether any OpenGL library can be loaded on the display in DISPLAY.
bool openGlLoads(std::string& failure) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    failure = SDL_GetError();
    return false;
  }
  const bool loads = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!loads) failure = SDL_GetError();
  SDL_Quit();
  return loads;
}

TEST(WindowDrawing, RendererShowsThePictureSharp) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
#if defined(__SANITIZE_ADDRESS__)
  // The software OpenGL compiles its shaders to machine code and registers
  // their unwind tables, which deadlocks the sanitizer's exact unwinder.
  GTEST_SKIP() << "OpenGL rasterised on the processor cannot run under AddressSanitizer";
#endif
  {
    XSession server;
    ASSERT_TRUE(server.ready());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string failure;
    if (!openGlLoads(failure)) GTEST_SKIP() << "no OpenGL at all here: " << failure;
  }
  expectSharpPicture(Drawing::renderer);
}

TEST(WindowDrawing, ProcessorShowsThePictureSharp) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  expectSharpPicture(Drawing::processor);
}

// The window's platform in this process, on `server`, without sound.
std::unique_ptr<SdlPlatform> openWindowOn(const XSession& server) {
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string failure;
  auto platform = SdlPlatform::create(failure);
  if (platform == nullptr) ADD_FAILURE() << failure;
  return platform;
}

// Where OpenGL could only rasterise on the processor, the window draws on the
// processor without loading any OpenGL at all (which would cost tens of
// megabytes and dozens of threads).
TEST(WindowDrawing, WithoutAGraphicsCardOpenGlIsNeverLoaded) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  XSession server;
  ASSERT_TRUE(server.ready());
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);  // as good as no card, on any machine
  auto platform = openWindowOn(server);
  ASSERT_NE(platform, nullptr);
  EXPECT_TRUE(platform->drawsOnProcessor());
  Machine m(*platform);
  setScreenMode(m.display, 13);
  m.display.frameBuffer[0] = 15;
  platform->wait(platform->now() + kCyclesPerTick, false);  // presents
  std::ifstream maps("/proc/self/maps");
  std::string openGl;
  for (std::string line; openGl.empty() && std::getline(maps, line);) {
    for (const char* library : {"libGL", "libEGL", "_dri.so"}) {
      if (line.find(library) != std::string::npos) openGl = line;
    }
  }
  EXPECT_EQ(openGl, "") << "OpenGL was loaded";
}

// A key typed while the window sleeps through a long wait wakes the sleep as
// it comes: it is handed over as the first tick after it came starts, not at
// a tick that had already begun, and not only when the wait is over.
TEST(WindowWaits, AKeyTypedDuringALongWaitArrivesAtTheNextTickStart) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  XSession server;
  ASSERT_TRUE(server.ready());
  auto platform = openWindowOn(server);
  ASSERT_NE(platform, nullptr);
  Machine m(*platform);
  platform->wait(platform->now() + kCyclesPerTick, false);  // the window shows
  const std::optional<std::string> window = server.gameWindow();
  ASSERT_TRUE(window);
  ASSERT_EQ(server.run({"xdotool", "windowfocus", "--sync", *window}).status, 0);
  platform->wait(platform->now() + kCyclesPerTick, false);  // the focus has come
  std::vector<int64_t> handed;
  platform->setKeyListener([&](int64_t tick, KeyEntry) { handed.push_back(tick); });

  using Clock = std::chrono::steady_clock;
  const int64_t first = platform->tick();
  const Clock::time_point began = Clock::now();
  const auto tickAt = [&](Clock::time_point t) {
    return first + std::chrono::duration_cast<std::chrono::nanoseconds>(t - began).count() *
                       kTimerHz / (kCyclesPerTick * int64_t{1'000'000'000});
  };
  std::atomic<int64_t> typedFrom{0}, typedBy{0};
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    typedFrom = tickAt(Clock::now());
    server.run({"xdotool", "key", "a"});
    typedBy = tickAt(Clock::now());
  });
  constexpr int64_t kTicks = 60;
  platform->wait(platform->now() + kTicks * kCyclesPerTick, false);
  typist.join();
  ASSERT_EQ(handed.size(), 1u) << "the key never arrived";
  // The clock of the test and the game's may stand up to a tick apart.
  EXPECT_GE(handed[0], typedFrom.load()) << "handed over at a tick begun before it came";
  EXPECT_LE(handed[0], typedBy.load() + 2) << "handed over late, not as it came";
  EXPECT_LT(typedBy.load(), first + kTicks);
  EXPECT_EQ(m.keys.size(), 1u);
}

// A frame in which nothing came on the X connection does not ask SDL to look
// for events; a controller, whose state SDL reads only when it looks, still
// plays frame by frame: a press of one tick, with nothing else coming, enters
// its key, each time.
TEST(WindowWaits, APadPressOfOneTickArrivesWhileNothingElseComes) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  XSession server;
  ASSERT_TRUE(server.ready());
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the window has no focus
  auto platform = openWindowOn(server);
  ASSERT_NE(platform, nullptr);
  Machine m(*platform);
  // As the game's frame: a look at the events, then a wait to the next tick.
  const auto frame = [&] {
    platform->pollEvents();
    platform->wait(platform->now() + kCyclesPerTick, false);
  };
  frame();  // the window shows, which starts the controllers
  ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  for (int i = 0; i < 3; ++i) frame();  // plugged in, then quiet frames
  std::string entered;
  for (int press = 0; press < 4; ++press) {
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    frame();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    frame();
    frame();
    while (!m.keys.empty()) entered += m.keys.pop().text();
  }
  EXPECT_EQ(entered, "    ");
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
}  // namespace vs
