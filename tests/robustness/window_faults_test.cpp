// The game's window under faults, on a virtual X display of the test's own:
// no display at all, no sound device, the window closed in each phase, and
// keys hammered faster than the queue drains. Phases are reached by the
// title's real-time pace: flame about 0..4.8 s, pause 4.8..6.8 s, grey box
// 6.8..8.3 s, then the banner's key wait.
#include <dlfcn.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/folder_test.h"
#include "support/x_session.h"

// After the tests' own headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vs::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Presses and releases each chord (its keys held in order) `times` times
// through XTEST, as fast as the X server takes them, and returns once the
// server has handed them all on. False when XTEST cannot be reached.
struct Chord {
  std::vector<KeySym> keys;
  int times;
};
bool floodKeys(const std::string& display, const std::vector<Chord>& chords) {
  using FakeKeyEvent = int (*)(Display*, unsigned, Bool, unsigned long);
  void* xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (xtest == nullptr) return false;
  const auto fake = reinterpret_cast<FakeKeyEvent>(dlsym(xtest, "XTestFakeKeyEvent"));
  Display* d = XOpenDisplay(display.c_str());
  const bool ok = fake != nullptr && d != nullptr;
  for (size_t c = 0; ok && c < chords.size(); ++c) {
    std::vector<unsigned> codes;
    for (KeySym k : chords[c].keys) codes.push_back(XKeysymToKeycode(d, k));
    for (int i = 0; i < chords[c].times; ++i) {
      for (unsigned code : codes) fake(d, code, True, 0);
      for (auto code = codes.rbegin(); code != codes.rend(); ++code) fake(d, *code, False, 0);
      if (i % 1000 == 999) XFlush(d);
    }
  }
  if (d != nullptr) {
    XSync(d, False);
    XCloseDisplay(d);
  }
  dlclose(xtest);
  return ok;
}

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class WindowFaults : public FolderTest {
 protected:
  // Starts a display and the game on it, and waits for its window.
  void startGame(const std::string& audioDriver = "dummy") {
    for (const char* p : {"Xvfb", "xdotool"}) {
      if (!onPath(p)) GTEST_SKIP() << p << " is missing";
    }
    display_ = std::make_unique<XSession>("800x600x24");
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
    game_ = std::make_unique<Child>(std::vector<std::string>{VS_GAME}, dir_,
                                    Child::Env{{"DISPLAY", display_->display()},
                                               {"SDL_VIDEODRIVER", "x11"},
                                               {"SDL_AUDIODRIVER", audioDriver}});
    const Exit found =
        xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(game_->pid())}, 20s);
    ASSERT_TRUE(found.exited && found.status == 0) << found.describe();
    window_ = std::stoul(linesOf(found.out).front());
    // No window manager gives it the focus: the keys typed go to it.
    const Exit focused = xdotool({"windowfocus", "--sync", std::to_string(window_)});
    ASSERT_TRUE(focused.exited && focused.status == 0) << focused.describe();
    started_ = std::chrono::steady_clock::now();
  }

  Exit xdotool(std::vector<std::string> args, std::chrono::milliseconds limit = 20s) {
    args.insert(args.begin(), "xdotool");
    return display_->run(args, limit);
  }

  // Types keys into the window (XTEST, as a keyboard would).
  void press(const std::vector<std::string>& keys, int delayMs = 12) {
    std::vector<std::string> args{"key", "--delay", std::to_string(delayMs)};
    args.insert(args.end(), keys.begin(), keys.end());
    const Exit e = xdotool(args, 60s);
    ASSERT_TRUE(e.exited && e.status == 0) << e.describe();
  }

  // Enter from `from` on, a few times: should the ship have been destroyed
  // before the Esc, the closing doors hold the keys back until they shut.
  void endOnTheClosingScreen(std::chrono::milliseconds from) {
    for (auto t = from; t <= from + 9s && game_->running(); t += 3s) {
      at(t);
      press({"Return"});
    }
  }

  // Sleeps until `at` after the window appeared.
  void at(std::chrono::milliseconds t) { std::this_thread::sleep_until(started_ + t); }

  // The game still runs; the window is asked to close; the game ends of
  // itself, promptly, with status 0.
  void closeAndExpectCleanEnd() {
    ASSERT_TRUE(game_->running()) << game_->wait(0ms).describe();
    ASSERT_TRUE(display_->requestClose(std::to_string(window_)));
    const Exit e = game_->wait(10s);
    EXPECT_TRUE(e.exited) << e.describe();
    EXPECT_EQ(e.status, 0) << e.describe();
    EXPECT_EQ(e.err, "") << e.describe();
  }

  std::unique_ptr<XSession> display_;
  std::unique_ptr<Child> game_;
  unsigned long window_ = 0;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(WindowFaults, NoDisplayEndsWithOneLineNamingTheCause) {
  withTitlePicture();
  const Exit e =
      runChild({VS_GAME}, dir_, 30s, {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}});
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 1);
  const auto lines = linesOf(e.err);
  ASSERT_EQ(lines.size(), 1u) << e.err;
  EXPECT_EQ(lines[0].rfind("voidskimmer: ", 0), 0u) << lines[0];
  // The window cannot open, because the x11 driver has no display.
  EXPECT_NE(lines[0].find("window"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("x11"), std::string::npos) << lines[0];
  EXPECT_EQ(e.out, "");
}

// Forced to draw with the graphics card (by the environment or by the
// settings file) where no renderer of SDL's can be made (an X server without
// OpenGL, or SDL told to use its software renderer): one line naming SDL's
// cause, and the game plays on the processor.
TEST_F(WindowFaults, GpuForcedWhereItCannotBeMadeFallsBackToTheProcessorWithOneLine) {
  withTitlePicture();
  if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is missing";
  display_ = std::make_unique<XSession>("800x600x24", std::vector<std::string>{"GLX"});
  ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
  const std::filesystem::path config = dir_ / "config";
  std::filesystem::create_directories(config / "voidskimmer");
  std::ofstream(config / "voidskimmer" / "settings.json") << "{ \"renderer\": \"gpu\" }\n";
  for (const bool bySettings : {false, true}) {
    for (const char* renderDriver : {"", "software"}) {
      SCOPED_TRACE(std::string(bySettings ? "settings" : "environment") + ", render driver \"" +
                   renderDriver + "\"");
      Child::Env env{{"DISPLAY", display_->display()},
                     {"SDL_VIDEODRIVER", "x11"},
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"SDL_RENDER_DRIVER", renderDriver},
                     {"XDG_DATA_HOME", (dir_ / "data").string()},
                     {"XDG_CONFIG_HOME", bySettings ? config.string() : (dir_ / "none").string()}};
      if (!bySettings) env.push_back({"VOIDSKIMMER_RENDERER", "gpu"});
      Child game({VS_GAME}, dir_, env);
      std::this_thread::sleep_for(2s);
      ASSERT_TRUE(game.running()) << game.wait(0ms).describe();
      const Exit e = game.stop(SIGTERM, 10s);
      ASSERT_TRUE(e.exited) << e.describe();
      EXPECT_EQ(e.status, 0) << e.describe();
      const auto lines = linesOf(e.err);
      ASSERT_EQ(lines.size(), 1u) << e.err;
      EXPECT_EQ(lines[0].rfind("voidskimmer: cannot draw the window with the graphics card (", 0),
                0u)
          << lines[0];
      EXPECT_NE(lines[0].find("): drawing it on the processor"), std::string::npos) << lines[0];
      EXPECT_EQ(lines[0].find("()"), std::string::npos) << "an empty cause: " << lines[0];
    }
  }
}

TEST_F(WindowFaults, NoSoundDeviceWarnsOnceAndPlaysSilently) {
  withTitlePicture();
  startGame("nonexistent");
  if (HasFatalFailure() || IsSkipped()) return;
  // A whole game: the banner's key, shots (each a tone), Esc, Enter.
  at(10s);
  press({"Return"});
  at(15s);
  press({"space", "space", "space"}, 200);
  at(16s);
  press({"Escape"});
  endOnTheClosingScreen(17s);
  const Exit e = game_->wait(10s);
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 0) << e.describe();
  const auto lines = linesOf(e.err);
  ASSERT_EQ(lines.size(), 1u) << e.err;
  EXPECT_EQ(lines[0].rfind("voidskimmer: ", 0), 0u) << lines[0];
  // No sound device, because the driver asked for does not exist.
  EXPECT_NE(lines[0].find("sound"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("nonexistent"), std::string::npos) << lines[0];
}

struct ClosePhase {
  const char* name;
  bool picture;
  std::vector<std::pair<int, std::string>> keys;  // ms after the window appeared, key
  int closeAtMs;
};

void PrintTo(const ClosePhase& c, std::ostream* os) {
  *os << c.name;
}

class WindowClosed : public WindowFaults, public ::testing::WithParamInterface<ClosePhase> {};

TEST_P(WindowClosed, EndsTheGameCleanly) {
  const ClosePhase& c = GetParam();
  if (c.picture) withTitlePicture();
  startGame();
  if (HasFatalFailure() || IsSkipped()) return;
  for (const auto& [ms, key] : c.keys) {
    at(std::chrono::milliseconds(ms));
    press({key});
  }
  at(std::chrono::milliseconds(c.closeAtMs));
  closeAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    EachPhase, WindowClosed,
    ::testing::Values(ClosePhase{"flame", true, {}, 2000}, ClosePhase{"pause", true, {}, 5800},
                      ClosePhase{"greyBox", true, {}, 7500},
                      ClosePhase{"bannerKeyWait", true, {}, 10000},
                      ClosePhase{"doors", true, {{10000, "Return"}}, 11500},
                      ClosePhase{"play", true, {{10000, "Return"}}, 16000},
                      ClosePhase{
                          "closingScreen", true, {{10000, "Return"}, {15000, "Escape"}}, 16500},
                      ClosePhase{"errorScreen", false, {}, 1500}),
    [](const ::testing::TestParamInfo<ClosePhase>& p) { return std::string(p.param.name); });

TEST_F(WindowFaults, KeysHammeredFasterThanTheQueueDrainsAreDropped) {
  withTitlePicture();
  startGame();
  if (HasFatalFailure() || IsSkipped()) return;
  // Hundreds of keys at once during the title, at the banner and in play; the
  // queue keeps fifteen and drops the rest, and the game goes on as usual.
  std::vector<std::string> storm;
  for (int i = 0; i < 150; ++i) storm.insert(storm.end(), {"Left", "space", "Right", "x"});
  at(1s);
  press(storm, 0);
  at(10s);
  press(storm, 0);
  at(15s);
  press(storm, 0);
  at(17s);  // fifteen frames drain the queue
  press({"Escape"});
  endOnTheClosingScreen(18s);
  const Exit e = game_->wait(10s);
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 0) << e.describe();
  EXPECT_EQ(e.err, "") << e.describe();
}

// Far more keys than anyone types (a stuck key, a broken device: eighty
// thousand letters, then two thousand of each fullscreen key) cost the game a
// moment: it gives back the memory the flood took, and answers SIGTERM at
// once with status 0. Before, such a flood froze it for minutes, past any
// SIGTERM.
TEST_F(WindowFaults, AfterAKeyFloodTheGameAnswersSigtermAtOnce) {
  withTitlePicture();
  startGame();
  if (HasFatalFailure() || IsSkipped()) return;
  at(1s);        // the title's flame
  press({"a"});  // the first key loads the keyboard's tables, flood or not
  std::this_thread::sleep_for(500ms);
  const long before = residentKb(game_->pid());
  ASSERT_GT(before, 0);
  if (!floodKeys(display_->display(), {{{XK_a}, 80000}})) GTEST_SKIP() << "no XTEST to flood with";
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(game_->running()) << game_->wait(0ms).describe();
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer keeps what is freed a while
  EXPECT_LE(residentKb(game_->pid()), before + 10 * 1024) << "kB resident, from " << before;
#endif
  ASSERT_TRUE(floodKeys(display_->display(),
                        {{{XK_Alt_L, XK_Return}, 2000}, {{XK_F11}, 2000}, {{XK_a}, 80000}}));
  const auto signalled = std::chrono::steady_clock::now();
  // Within a second. Under the sanitizers, which unwind the stack of every
  // allocation (Xlib allocates each event it reads, and the flood is read to
  // its end), the same work takes several seconds.
  const auto limit = 1s * VS_SLOW_BUILD_FACTOR;
  const Exit e = game_->stop(SIGTERM, limit + 40s);
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_LT(took, limit) << std::chrono::duration<double>(took).count() << " s";
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 0) << e.describe();
  EXPECT_EQ(e.err, "") << e.describe();
}

}  // namespace
}  // namespace vs::testing
