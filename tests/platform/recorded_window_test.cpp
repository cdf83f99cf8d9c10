// A game played in the real window on a private X server is recorded, and
// the runner replays the recording exactly: every check line the window
// wrote, and how the game ended. The same when the window is closed during
// play, when the program is told to end with SIGTERM or SIGHUP, and when the
// window is closed at a wait of the game: the closing screen after its glow,
// the pause, the doors closing. The run made again from its start tick and
// keys on the headless platform, as the page makes its runs, is the window's
// file byte for byte. Fire is bound to Left Ctrl, as the README
// shows.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runs/key_script.h"
#include "runs/record_run.h"
#include "sequences/sequences.h"
#include "support/scratch_folder.h"
#include "support/x_session.h"

namespace vs {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::XSession;
namespace fs = std::filesystem;

std::vector<fs::path> runFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path());
  return out;
}

class RecordedWindow : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedWindow, GameLeavesOneRunThatReplaysExactly) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  const std::string ending = GetParam();
  testing::ScratchFolder scratch("recorded-window-" + ending);
  const fs::path folder = scratch.path();
  ASSERT_TRUE(testing::copyTitlePicture(folder));
  fs::create_directories(folder / "config" / "voidskimmer");
  testing::writeWholeFile(folder / "config" / "voidskimmer" / "settings.json",
                          R"({"keys": {"fire": "Left Ctrl"}})");
  XSession x;
  ASSERT_TRUE(x.ready());
  std::optional<Child> game;
  game.emplace(std::vector<std::string>{VS_GAME}, folder,
               Child::Env{{"DISPLAY", x.display()},
                          {"SDL_AUDIODRIVER", "disk"},
                          {"SDL_DISKAUDIOFILE", (folder / "sound.raw").string()},
                          {"XDG_CONFIG_HOME", (folder / "config").string()},
                          {"XDG_DATA_HOME", (folder / "data").string()}});
  ASSERT_TRUE(game->running()) << game->err();
  std::string window;
  ASSERT_TRUE(
      testing::eventually([&] { return (window = x.gameWindow().value_or("")) != ""; }, 30s));

  // The title: a key the flame reads and drops, Enter to cut it short, and a
  // key during the scroll or the pause, which the banner's key wait takes.
  const auto press = [&](const std::string& keys, std::chrono::milliseconds after) {
    ASSERT_TRUE(x.key(window, keys)) << keys;
    std::this_thread::sleep_for(after);
  };
  // With skipAndPause: Tab skips the rest of the title on virtual time, and
  // play is paused a while; the recording replays exactly all the same.
  const bool skipAndPause = ending == "skipAndPause";
  press("a", 300ms);
  if (skipAndPause) {
    press("Tab", 1s);
    press("BackSpace", 5s);  // the banner's key; the doors
  } else {
    press("Return", 1500ms);
    press("BackSpace", 8s);  // the grey box, the banner and the doors (Tab would skip to them)
  }
  // Play: turning, thrust, fire, a held key.
  press("space", 300ms);
  press("Left", 400ms);
  press("Up", 400ms);
  press("space", 300ms);
  press("Right", 100ms);
  press("Right", 400ms);
  ASSERT_EQ(x.run({"xdotool", "keydown", "Down"}).status, 0);
  std::this_thread::sleep_for(800ms);  // repeats
  ASSERT_EQ(x.run({"xdotool", "keyup", "Down"}).status, 0);
  if (skipAndPause) {
    press("p", 1500ms);
    press("p", 300ms);
  }
  press("space", 500ms);
  press("Control_L", 300ms);  // fire, as bound

  testing::Exit exit;
  if (ending == "closingScreen" || skipAndPause) {
    // Keys typed while the doors open wait in the queue, and on a slow
    // machine the queue may be full when Esc or Enter comes: type them again
    // until the game ends (each is recorded all the same).
    for (int i = 0; i < 6 && game->running(); ++i) {
      press("Escape", 1s);
      press("Return", 0ms);
      testing::eventually([&] { return !game->running(); }, 3s);
    }
    exit = game->wait(20s);
  } else if (ending == "windowClosed") {
    ASSERT_TRUE(x.requestClose(window));
    exit = game->wait(20s);
  } else if (ending == "closedAfterTheGlow" || ending == "closedAsTheDoorsClose") {
    // Esc (again, as above, should the queue be full); the doors close,
    // then the closing screen glows and waits for its key.
    for (int i = 0; i < 6 && i * 400 < 2400; ++i) press("Escape", 400ms);
    if (ending == "closedAfterTheGlow") std::this_thread::sleep_for(8s);
    ASSERT_TRUE(x.requestClose(window));
    exit = game->wait(20s);
  } else if (ending == "closedInThePause") {
    press("p", 1500ms);
    ASSERT_TRUE(x.requestClose(window));
    exit = game->wait(20s);
  } else if (ending == "sighup") {
    exit = game->stop(SIGHUP, 20s);
  } else {
    exit = game->stop(SIGTERM, 20s);
  }
  EXPECT_TRUE(exit.exited && exit.status == 0) << exit.describe();

  const std::vector<fs::path> runs = runFiles(folder / "data" / "voidskimmer" / "runs");
  ASSERT_EQ(runs.size(), 1u) << exit.describe();
  EXPECT_EQ(runs[0].extension(), ".run");
  const std::string run = testing::readWholeFile(runs[0]);
  // Esc, or the ship lost to the rocks first on a slow machine.
  const bool closingScreen = run.find("# outcome quit score ") != std::string::npos ||
                             run.find("# outcome destroyed score ") != std::string::npos;
  EXPECT_EQ(closingScreen, ending == "closingScreen" || skipAndPause) << run;
  EXPECT_EQ(run.find("# outcome closed score ") != std::string::npos, !closingScreen) << run;
  EXPECT_NE(run.find(" Left\n"), std::string::npos) << run;
  EXPECT_NE(run.find(" Down\n"), std::string::npos) << run;
  size_t fired = 0;
  for (size_t at = run.find(" Space\n"); at != std::string::npos; at = run.find(" Space\n", at + 1))
    ++fired;
  EXPECT_GE(fired, 4u) << "Left Ctrl fires too\n" << run;
  const size_t backspace = run.find(" Backspace\n");
  ASSERT_NE(backspace, std::string::npos) << run;
  if (skipAndPause) {
    // Typed a second and a half after the start, it reached the game at the
    // banner, which the skip brought on nearly ten seconds of the game's time.
    const long tick = std::stol(run.substr(run.rfind('\n', backspace) + 1));
    EXPECT_GT(tick, 150) << run;
  }

  const testing::Exit replay =
      testing::runChild({VS_REPLAY, "--keys", runs[0].string()}, folder, 120s);
  const std::string out = replay.out + replay.err;
  EXPECT_TRUE(replay.exited && replay.status == 0) << out << run;
  int checks = 0;
  const size_t said = out.find("replayed exactly: ");
  ASSERT_NE(said, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + said, "replayed exactly: %d checks", &checks), 1) << out;
  EXPECT_GE(checks, 4) << out;  // about 13 s of game: ticks 0, 64, 128, 192 and the end
  // The page keeps a game as its start tick and keys, and has the run made
  // of them on the headless platform: the window's file, byte for byte.
  std::string error;
  const std::optional<KeyScript> read = readKeyScriptText(run, error);
  ASSERT_TRUE(read && read->header.startTick && read->header.outcome) << error;
  const RunOutcome& outcome = *read->header.outcome;
  EXPECT_EQ(recordRunOfKeys(
                *read->header.startTick, read->keys, (folder / kTitlePictureFile).string(),
                outcome.ended == "closed" ? std::optional<int64_t>(outcome.ticks) : std::nullopt),
            run);
  if (ending == "closedAfterTheGlow") {
    // The game was waiting for the closing screen's key: the same lines as a
    // plain key script end there, with the input, before the run's end.
    testing::writeWholeFile(folder / "plain.keys", run.substr(run.find('\n') + 1));
    const testing::Exit plain =
        testing::runChild({VS_REPLAY, "--keys", (folder / "plain.keys").string()}, folder, 120s);
    EXPECT_NE(plain.out.find("(input ended), before its check of tick"), std::string::npos)
        << plain.out;
  }
  if (HasFailure()) scratch.keep();
}

INSTANTIATE_TEST_SUITE_P(Endings, RecordedWindow,
                         ::testing::Values("closingScreen", "windowClosed", "sigterm",
                                           "skipAndPause", "sighup", "closedAfterTheGlow",
                                           "closedInThePause", "closedAsTheDoorsClose"),
                         [](const auto& p) { return p.param; });

// Only a game that reached play is recorded: Tab to the banner, its key,
// the doors, then the window closed; how the game ended.
testing::Exit playIntoTheDoorsAndClose(XSession& x, Child& game) {
  std::string window;
  EXPECT_TRUE(
      testing::eventually([&] { return (window = x.gameWindow().value_or("")) != ""; }, 30s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(x.key(window, "Tab"));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(x.key(window, "Return"));
  std::this_thread::sleep_for(5s);
  EXPECT_TRUE(x.requestClose(window));
  return game.wait(20s);
}

// A folder of runs that cannot be made costs one warning line; the game is
// played and ends as ever.
TEST(RecordedWindowFolder, UnwritableCostsOneWarningLine) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  testing::ScratchFolder scratch("recorded-window-unwritable");
  const fs::path folder = scratch.path();
  ASSERT_TRUE(testing::copyTitlePicture(folder));
  testing::writeWholeFile(folder / "data", "a file where the folder would be\n");
  XSession x;
  ASSERT_TRUE(x.ready());
  Child game({VS_GAME}, folder,
             Child::Env{{"DISPLAY", x.display()},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"XDG_DATA_HOME", (folder / "data").string()}});
  const testing::Exit exit = playIntoTheDoorsAndClose(x, game);
  EXPECT_TRUE(exit.exited && exit.status == 0) << exit.describe();
  EXPECT_EQ(std::count(exit.err.begin(), exit.err.end(), '\n'), 1) << exit.err;
  EXPECT_NE(exit.err.find("voidskimmer: the run is not recorded: cannot make "), std::string::npos)
      << exit.err;
  if (HasFailure()) scratch.keep();
}

// Under a file size limit of nothing, writing the run fails with a warning,
// the temporary file is taken away, and the game ends with its own status
// (not killed by SIGXFSZ).
TEST(RecordedWindowFolder, AFileSizeLimitCostsAWarning) {
  if (!XSession::available()) GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
  testing::ScratchFolder scratch("recorded-window-file-size");
  const fs::path folder = scratch.path();
  ASSERT_TRUE(testing::copyTitlePicture(folder));
  XSession x;
  ASSERT_TRUE(x.ready());
  // Its error output through a pipe, which the limit does not bound.
  Child game(
      {"bash", "-c",
       std::string("(ulimit -f 0 && exec ") + VS_GAME + ") 2>&1 | cat >&2; exit ${PIPESTATUS[0]}"},
      folder,
      Child::Env{{"DISPLAY", x.display()},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"XDG_CONFIG_HOME", (folder / "config").string()},
                 {"XDG_DATA_HOME", (folder / "data").string()}});
  const testing::Exit exit = playIntoTheDoorsAndClose(x, game);
  EXPECT_TRUE(exit.exited && exit.status == 0) << exit.describe();
  EXPECT_NE(exit.err.find("voidskimmer: the run is not recorded: cannot write in "),
            std::string::npos)
      << exit.err;
  EXPECT_NE(exit.err.find("File too large"), std::string::npos) << exit.err;
  EXPECT_TRUE(runFiles(folder / "data" / "voidskimmer" / "runs").empty()) << "a file was left";
  if (HasFailure()) scratch.keep();
}

}  // namespace
}  // namespace vs
