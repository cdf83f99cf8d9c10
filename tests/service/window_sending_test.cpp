// The window sends a game's score to a real board on loopback: U at the
// closing screen, once however often it is pressed, the board's answer in a
// notice and on standard error, and the run on the board as the window sent
// it; a refusal and a board that is not there say why; settings without a
// board offer nothing, and U is then the game's key like any other. The
// window plays a board's daily challenge and sends it to the day's board.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "service/daily_challenge.h"
#include "service/service_fixture.h"
#include "support/x_session.h"

namespace vs::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Pixels of the dark box notices are drawn in.
int noticePixels(const RgbImage& screen) {
  int count = 0;
  for (size_t i = 0; i + 2 < screen.rgb.size(); i += 3)
    count += screen.rgb[i] == 0x10 && screen.rgb[i + 1] == 0x10 && screen.rgb[i + 2] == 0x10;
  return count;
}

// The widest row of that box, as a share of the screen's width: the
// closing screen's keys without U ("Enter leaves · N plays again") take
// well under half of a 640-pixel picture, with U well over half.
double widestNoticeShare(const RgbImage& screen) {
  int widest = 0;
  for (int y = 0; y < screen.height; ++y) {
    int row = 0;
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t* p = screen.at(x, y);
      row += p[0] == 0x10 && p[1] == 0x10 && p[2] == 0x10;
    }
    widest = std::max(widest, row);
  }
  return screen.width > 0 ? static_cast<double>(widest) / screen.width : 0;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class WindowSendsScore : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
#ifndef VS_HAVE_SCORE_SENDING
    GTEST_SKIP() << "the window is built without sending scores (no cpp-httplib or ICU)";
#endif
  }

  // Plays a game in the window (given `args`) with `settings`: the title
  // skipped (by Tab, or by the daily challenge itself), the doors opened,
  // `playSeconds` of turning and firing, Esc; then at the closing screen U
  // (`presses` times, the first until the board answers, when `answered`)
  // and Enter. The game's standard error.
  std::string play(const std::string& settings, int playSeconds, int presses, bool answered = true,
                   const std::vector<std::string>& args = {}) {
    fs::create_directories(dir_ / "config" / "voidskimmer");
    writeWholeFile(dir_ / "config" / "voidskimmer" / "settings.json", settings);
    withTitlePicture();
    XSession x;
    EXPECT_TRUE(x.ready());
    std::vector<std::string> argv{VS_GAME};
    argv.insert(argv.end(), args.begin(), args.end());
    Child game(argv, dir_,
               Child::Env{{"DISPLAY", x.display()},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                          {"XDG_DATA_HOME", (dir_ / "data").string()}});
    std::string window;
    EXPECT_TRUE(eventually([&] { return (window = x.gameWindow().value_or("")) != ""; }, 30s));
    const auto press = [&](const std::string& key, std::chrono::milliseconds after) {
      EXPECT_TRUE(x.key(window, key)) << key;
      std::this_thread::sleep_for(after);
    };
    const auto shot = [&](const char* name) {
      return x.screenshot((dir_ / name).string()).value_or(RgbImage{});
    };
    std::this_thread::sleep_for(500ms);
    const bool challenge = std::find(args.begin(), args.end(), "--challenge") != args.end();
    if (!challenge) press("Tab", 1s);
    press("BackSpace", challenge ? 6s : 5s);  // the banner's key; the doors open
    // Turning and firing all the while hits rocks, whatever the game's start.
    for (int i = 0; i < playSeconds * 4; ++i) {
      press("space", 120ms);
      press("Left", 120ms);
    }
    // The closing screen: at once after Esc, or once the doors have closed
    // behind a ship the rocks destroyed.
    for (int i = 0; i < 3; ++i) press("Escape", 300ms);
    std::this_thread::sleep_for(8s);
    atClosingScreen = shot("closing.png");
    for (int i = 0; i < presses; ++i) {
      const size_t said = count(game.err(), "voidskimmer: the board at ");
      press("u", 500ms);
      // The answer to the first, on standard error as in the notice; the
      // next only show it again.
      if (answered && i == 0)
        eventually([&] { return count(game.err(), "voidskimmer: the board at ") > said; }, 30s);
      afterU = shot("answer.png");
    }
    press("Return", 0ms);
    const Exit exit = game.wait(60s);
    EXPECT_TRUE(exit.exited && exit.status == 0) << exit.describe();
    for (const auto& e : fs::directory_iterator(dir_ / "data" / "voidskimmer" / "runs"))
      run = readWholeFile(e.path());
    return game.err();
  }
  std::string settingsFor(int port, const std::string& name = "pilot") const {
    return nlohmann::json{
        {"scores", {{"server", "http://127.0.0.1:" + std::to_string(port)}, {"name", name}}}}
        .dump();
  }

  RgbImage atClosingScreen, afterU;
  std::string run;  // the run the window recorded
};

TEST_F(WindowSendsScore, UAtTheClosingScreenPutsTheRunOnTheBoardOnce) {
  startService();
  const std::string err = play(settingsFor(port_, "Zoë pilot"), 10, 2);
  EXPECT_GT(noticePixels(atClosingScreen), 1000) << "no line says U sends the score";
  // "the board at http://127.0.0.1:PORT: Sent: rank 1 on the board, N points"
  const std::string said =
      "the board at http://127.0.0.1:" + std::to_string(port_) + ": Sent: rank 1 on the board, ";
  const size_t saidAt = err.find(said);
  ASSERT_NE(saidAt, std::string::npos) << err;
  const size_t digits = saidAt + said.size();
  const size_t end = err.find(" points\n", digits);
  ASSERT_NE(end, std::string::npos) << err;
  const std::string points = err.substr(digits, end - digits);
  ASSERT_FALSE(points.empty()) << err;
  ASSERT_EQ(points.find_first_not_of("0123456789"), std::string::npos) << err;
  EXPECT_EQ(count(err, "the board at "), 1u) << "U again only says the answer again\n" << err;
  EXPECT_GT(noticePixels(afterU), 1000) << "no notice of the answer";

  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  const auto list = body(scores);
  ASSERT_EQ(list.size(), 1u) << scores->body;
  EXPECT_EQ(list[0]["name"], "Zoë pilot");
  EXPECT_EQ(list[0]["score"].dump(), points);
  EXPECT_EQ(list[0]["ending"], "closed");
  // What was sent is the window's own run up to U: the same keys, and none
  // of them a U.
  auto sent = client().Get("/api/runs/" + list[0]["id"].dump());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->body.find(" u\n"), std::string::npos) << sent->body;
  EXPECT_EQ(run.find(" u\n"), std::string::npos) << run;
  // Its header but the outcome, and its keys and checks but the last (the
  // screen as U was pressed) begin the run the window kept.
  const auto afterOutcome = [](const std::string& text) {
    const size_t at = text.find("\n", text.find("\n# outcome ") + 1);
    return text.substr(at + 1);
  };
  EXPECT_EQ(sent->body.substr(0, sent->body.find("\n# outcome")),
            run.substr(0, run.find("\n# outcome")));
  std::string lines = afterOutcome(sent->body);
  lines.erase(lines.rfind("# check "));
  EXPECT_EQ(afterOutcome(run).rfind(lines, 0), 0u) << sent->body << "\n" << run;
}

// The board's refusal, and no board at all, each say why.
TEST_F(WindowSendsScore, ARefusalAndAMissingBoardSayWhy) {
  startService();
  // Esc as play begins: no points, which the board does not take.
  std::string err = play(settingsFor(port_), 0, 1);
  EXPECT_NE(err.find(": Not sent: the run scored 0: only a score above 0 enters the board\n"),
            std::string::npos)
      << err;
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(body(scores).size(), 0u) << scores->body;

  const int gone = port_;
  stopService();
  err = play(settingsFor(gone), 0, 1);
  EXPECT_NE(err.find(": Not sent: the board at 127.0.0.1:" + std::to_string(gone) +
                     " cannot be reached\n"),
            std::string::npos)
      << err;
}

// Without a board in the settings, the closing screen names only its own
// keys (not U) and U is the game's: recorded with the rest. A name the board would refuse
// is said at the start, and offers nothing either.
TEST_F(WindowSendsScore, SettingsWithoutABoardOfferNothing) {
  for (const std::string& settings : {std::string("{}"), settingsFor(9, "<b>pilot</b>")}) {
    SCOPED_TRACE(settings);
    const std::string err = play(settings, 0, 1, false);
    EXPECT_NE(run.find(" u\n"), std::string::npos) << "U did not reach the game\n" << run;
    EXPECT_GT(noticePixels(atClosingScreen), 1000) << "no line of the closing screen's keys";
    EXPECT_LT(widestNoticeShare(atClosingScreen), 0.5) << "the closing screen offers to send";
    EXPECT_EQ(err.find("the board at"), std::string::npos) << err;
    const bool named = settings != "{}";
    EXPECT_EQ(err.find("\"name\" is not a name for the board (the name holds a markup character") !=
                  std::string::npos,
              named)
        << err;
  }
}

// The board's daily challenge, played in the window: the game starts in
// the day's tick (the board's day, not the machine's), its title skipped
// without Tab; U sends it, under the settings' name (which names no
// server), to the challenge's board, and the answer says its rank there.
// A run of another start tick sent for the challenge is refused there, and
// enters the main board without asking for it.
TEST_F(WindowSendsScore, AChallengeGameIsOnTheDaysBoard) {
  const std::string day = "2026-07-15";
  const int64_t tick = service::challengeStartTick(day);
  startService({"--today", day});
  const std::string board = "http://127.0.0.1:" + std::to_string(port_);
  const std::string err =
      play(R"({"scores": {"name": "pilot"}})", 10, 1, true, {"--challenge", board});
  EXPECT_NE(run.find("\n# start-tick " + std::to_string(tick) + "\n"), std::string::npos) << run;
  const std::string said =
      "the board at " + board + ": Sent: rank 1 on the board, rank 1 on the day's board, ";
  EXPECT_NE(err.find(said), std::string::npos) << err;

  auto daily = client().Get("/api/scores?challenge=" + day);
  ASSERT_TRUE(daily);
  const auto entries = body(daily);
  ASSERT_EQ(entries.size(), 1u) << daily->body;
  EXPECT_EQ(entries[0]["name"], "pilot");
  EXPECT_EQ(entries[0]["start_tick"], tick);
  EXPECT_EQ(entries[0]["challenge"], day);

  const std::string& elsewhere = clearedRun();
  auto refused = client().Post(
      "/api/runs", nlohmann::json{{"name", "other"}, {"run", elsewhere}, {"challenge", day}}.dump(),
      "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422) << refused->body;
  auto main = post("other", elsewhere);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->status, 201) << main->body;
  daily = client().Get("/api/scores?challenge=" + day);
  ASSERT_TRUE(daily);
  EXPECT_EQ(body(daily).size(), 1u) << daily->body;
  auto all = client().Get("/api/scores");
  ASSERT_TRUE(all);
  EXPECT_EQ(body(all).size(), 2u) << all->body;
}

}  // namespace
}  // namespace vs::testing
