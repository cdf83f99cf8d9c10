// Submitting runs: a real game accepted with the score its replay gives;
// each forgery, malformed request and hostile name refused with its code;
// one entry for one game.
#include <set>
#include <sstream>

#include "service/run_proof.h"
#include "service/service_fixture.h"

namespace vs::testing {
namespace {

// `text` with its first `from` made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// `text` without its line that starts with `start`.
std::string withoutLine(std::string text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) ADD_FAILURE() << "no " << start;
  if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
  return text;
}

// The run's keys moved: the line "TICK KEY" at `from` goes to tick `to`.
std::string keyMoved(const std::string& keys, const std::string& line, int64_t to) {
  std::string from = "\n", into = "\n";
  from.append(line).append("\n");
  into.append(std::to_string(to)).append(line, line.find(' ')).append("\n");
  return replaced(keys, from, into);
}

TEST_F(ServiceTest, AcceptsARealGameWithTheScoreItsReplayGives) {
  startService();
  const std::string& run = clearedRun();
  auto r = post("Zoë 李", run);
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  ASSERT_EQ(r->status, 201) << r->body;
  const auto entry = body(r);
  EXPECT_EQ(entry["score"], 13760);
  EXPECT_EQ(entry["ending"], "cleared");
  EXPECT_EQ(entry["ticks"], 762);
  EXPECT_EQ(entry["rank"], 1);
  EXPECT_EQ(entry["name"], "Zoë 李");
  EXPECT_EQ(entry["duplicate"], false);

  // The run file comes back as it was sent, and the board lists it.
  auto file = client().Get("/api/runs/" + entry["id"].dump());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, run);
  auto scores = client().Get("/api/scores?limit=5");
  ASSERT_TRUE(scores);
  const auto list = body(scores);
  ASSERT_EQ(list.size(), 1u) << scores->body;
  EXPECT_EQ(list[0]["id"], entry["id"]);
  EXPECT_EQ(list[0]["score"], 13760);
  EXPECT_EQ(list[0]["ticks"], 762);
  for (const char* bad : {"/api/scores?limit=x", "/api/scores?limit=0", "/api/runs/x"}) {
    auto b = client().Get(bad);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 400) << bad;
    EXPECT_TRUE(body(b).contains("error")) << b->body;
  }
  auto missing = client().Get("/api/runs/99");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto nowhere = client().Get("/etc/passwd");
  ASSERT_TRUE(nowhere);
  EXPECT_EQ(nowhere->status, 404);
  EXPECT_TRUE(body(nowhere).contains("error"));
}

// A key moved changes the game: the forged run (the keys moved under the old
// checks and outcome) is refused, the honest recording of the moved game is
// accepted with its own score.
TEST_F(ServiceTest, AMovedKeyIsRefusedUnderTheOldChecksAndScoresItsOwnGame) {
  // The first shot that, two ticks later, changes the score.
  const std::string keys = readWholeFile(scriptPath("clear_level.keys"));
  withTitlePicture();
  std::string line, honest;
  std::istringstream lines(keys);
  while (honest.empty() && std::getline(lines, line)) {
    if (line.find(" Space") == std::string::npos) continue;
    const int64_t tick = std::stoll(line);
    std::string run = recordRun(keyMoved(keys, line, tick + 2), dir_);
    if (run.find("score 13760 ") == std::string::npos) honest = run;
  }
  ASSERT_FALSE(honest.empty()) << "no shot moved changes the score";
  const int64_t movedTick = std::stoll(line) + 2;

  startService();
  const std::string forged = keyMoved(clearedRun(), line, movedTick);
  auto refused = post("pilot", forged);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422) << refused->body;
  const std::string why = body(refused)["error"];
  EXPECT_EQ(why.rfind("check failed: the screen at the end of tick ", 0), 0u) << why;
  EXPECT_NE(why.find(" differs from the run"), std::string::npos) << why;

  auto accepted = post("pilot", honest);
  ASSERT_TRUE(accepted);
  const std::string outcome = honest.substr(honest.find("# outcome "));
  const int score = std::stoi(outcome.substr(outcome.find("score ") + 6));
  if (score > 0) {
    EXPECT_EQ(accepted->status, 201) << accepted->body;
    EXPECT_EQ(body(accepted)["score"], score);
  } else {
    EXPECT_EQ(accepted->status, 422) << accepted->body;
  }
}

TEST_F(ServiceTest, RefusesEachForgeryAndMalformedRequestWithItsCode) {
  startService({"--submit-rate", "100/60"});
  const std::string& run = clearedRun();
  const size_t lastCheck = run.rfind("# check ");
  const std::string check256 = run.substr(run.find("# check 256 "), 28);
  std::string altered = check256;
  altered.back() = altered.back() == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string error;  // a part of the error's text
  };
  const Case cases[] = {
      {"the outcome raised", submission("pilot", replaced(run, "score 13760 ", "score 13770 ")),
       422,
       "check failed: the run ended cleared with score 13760 at tick 762, the recording cleared "
       "with score 13770"},
      {"the outcome's ending changed",
       submission("pilot", replaced(run, "cleared score", "destroyed score")), 422,
       "check failed: the run ended cleared"},
      {"a check altered", submission("pilot", replaced(run, check256, altered)), 422,
       "check failed: the screen at the end of tick 256 differs from the run"},
      {"no final check", submission("pilot", run.substr(0, lastCheck)), 422,
       "the run has no check of its end, tick 762"},
      {"a check past the end", submission("pilot", run + "# check 99999 0\n"), 422,
       "the check of tick 99999 lies past the run's end"},
      {"no outcome line", submission("pilot", withoutLine(run, "# outcome ")), 422,
       "no outcome line"},
      {"another run format",
       submission("pilot", replaced(run, "# format 1\n", "# format 2\n")), 422,
       "unknown run format '2'"},
      {"a plain key script", submission("pilot", readWholeFile(scriptPath("clear_level.keys"))),
       422, "not a run file"},
      {"a bad key line", submission("pilot", run + "900 NoSuchKey\n"), 422, "the run file, line"},
      {"longer than the board replays",
       submission("pilot", replaced(run, "ticks 762", "ticks 400001")), 422,
       "longer than the board's 400000 ticks"},
      {"over-long", submission("pilot", run + std::string(64 * 1024, '#')), 413,
       "larger than 65536 bytes"},
      {"a body beyond any run", std::string(200 * 1024, ' '), 413, "too large"},
      {"not JSON", "{\"name\": ", 400, "not a JSON object"},
      {"an array", "[1, 2]", 400, "not a JSON object"},
      {"a number for a name", nlohmann::json{{"name", 5}, {"run", run}}.dump(), 400,
       "no \"name\" string"},
      {"no run", nlohmann::json{{"name", "pilot"}}.dump(), 400, "no \"run\" string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = client().Post("/api/runs", c.body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << r->body;
    const auto answer = body(r);
    ASSERT_TRUE(answer.is_object() && answer.contains("error")) << r->body;
    EXPECT_NE(answer["error"].get<std::string>().find(c.error), std::string::npos) << r->body;
  }
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->body, "[]") << "a refused run reached the board";
}

TEST_F(ServiceTest, RefusesHostileNamesAndTakesAnyScriptsLetters) {
  startService({"--submit-rate", "100/60"});
  const std::string& run = clearedRun();
  const char* hostile[] = {
      "",
      " pilot",
      "pilot ",
      "<b>bold</b>",
      "a&b",
      "say \"hi\"",
      "it's",
      "tab\there",
      "bell\x07",
      "\x7f",
      "new\nline",
      "bad \xff utf",
      "\xc0\xaf",
      "over\xe2\x80\xaeride",
      "seventeen chars!!",
      "rocket \xf0\x9f\x9a\x80",
      "nul\u0085",
  };
  for (const std::string name : hostile) {
    SCOPED_TRACE(name);
    // The name's bytes as they are, only the JSON string's own escapes
    // written out.
    std::string quoted = "\"";
    for (const char c : name) {
      if (c == '"' || c == '\\') quoted += '\\';
      if (static_cast<unsigned char>(c) < 0x20) {
        quoted += "\\u00" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
      } else {
        quoted += c;
      }
    }
    quoted += '"';
    auto r = client().Post(
        "/api/runs", "{\"name\": " + quoted + ", \"run\": " + nlohmann::json(run).dump() + "}",
        "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    // Bytes that are not UTF-8 do not make a JSON string at all.
    const std::string error = body(r)["error"];
    EXPECT_TRUE(error.find("the name") != std::string::npos ||
                error.find("JSON") != std::string::npos)
        << r->body;
  }
  // Each of these would enter (the same game: the first is the entry).
  const char* fine[] = {"sixteen chars ok", "Zoë", "李小龍", "नमस्ते", "ace-1 (x.y!)", "a b"};
  for (const char* name : fine) {
    SCOPED_TRACE(name);
    auto r = post(name, run);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->status == 201 || r->status == 200) << r->body;
  }
}

TEST_F(ServiceTest, TheSameGameIsOneEntry) {
  startService();
  const std::string& run = clearedRun();
  auto first = post("first", run);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 201) << first->body;
  // The same start tick and key lines: comments and line ends are not what
  // makes a game, a name neither.
  const std::string again = replaced(run, "# clock ", "# a comment\n# clock ");
  std::string crlf;
  for (const char c : run) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {run, again, crlf}) {
    auto second = post("second", text);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200) << second->body;
    EXPECT_EQ(body(second)["duplicate"], true);
    EXPECT_EQ(body(second)["id"], body(first)["id"]);
    EXPECT_EQ(body(second)["name"], "first");
    EXPECT_EQ(body(second)["rank"], 1);
  }
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(body(scores).size(), 1u) << scores->body;
}

// A run that asks for more ticks than a replay plays is refused before it
// is replayed; one within the bound but at a long key wait is replayed at
// once, and the one worker goes on to the next run.
TEST_F(ServiceTest, AHostileRunCannotHoldAWorker) {
  startService({"--workers", "1", "--max-ticks", "1000000000", "--max-cpu-seconds", "1"});
  const auto closedAt = [](int64_t ticks) {
    return "# voidskimmer run\n# version 1.0\n# start-tick 786520\n# outcome closed score 5 ticks " +
           std::to_string(ticks) + "\n" + std::to_string(ticks - 1) + " Enter\n# check " +
           std::to_string(ticks) + " 0\n";
  };
  const auto start = std::chrono::steady_clock::now();
  auto beyond = post("pilot", closedAt(999999999));
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 422) << beyond->body;
  EXPECT_NE(body(beyond)["error"].get<std::string>().find("past the last tick a replay plays"),
            std::string::npos)
      << beyond->body;
  auto within = post("pilot", closedAt(2000000));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->status, 422) << within->body;
  EXPECT_EQ(body(within)["error"].get<std::string>().rfind("check failed: ", 0), 0u)
      << within->body;
  auto honest = post("pilot", clearedRun());
  ASSERT_TRUE(honest);
  EXPECT_EQ(honest->status, 201) << honest->body;
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(20 * VS_SLOW_BUILD_FACTOR));
}

// A replay that takes more processor time than the board allows is stopped
// when its time is up.
TEST(RunProof, AReplayIsStoppedWhenItsProcessorTimeIsUp) {
  ScratchWorkingFolder here("run-proof-cpu");
  ASSERT_TRUE(copyTitlePicture(here.path()));
  service::ReplayLimits limits;
  limits.maxTicks = 20000000;
  limits.maxCpuSeconds = 0.01;
  const service::RunProof proof = service::proveRun(
      "# voidskimmer run\n# version 1.0\n# start-tick 786520\n"
      "# outcome closed score 5 ticks 19999999\n19999998 Enter\n# check 19999999 0\n",
      limits);
  EXPECT_FALSE(proof.verified);
  EXPECT_EQ(proof.refusal, "the replay took more than the board's 0.01 seconds of processor time");
}

// Replays on several threads at once prove what one thread alone does: each
// has a context of its own.
TEST(RunProof, ReplaysOnSeveralThreadsAtOnceAgreeWithOneAlone) {
  ScratchWorkingFolder here("run-proof-threads");
  ASSERT_TRUE(copyTitlePicture(here.path()));
  std::vector<std::string> runs = variousClearedRuns("", 8);
  runs.push_back(replaced(clearedRun(), "score 13760 ", "score 13770 "));
  std::vector<service::RunProof> alone;
  for (const std::string& run : runs) alone.push_back(service::proveRun(run, {}));
  std::vector<service::RunProof> together(runs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = service::proveRun(runs[i], {}); });
  }
  for (std::thread& t : threads) t.join();
  std::set<std::string> games;  // of the verified runs
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(together[i].verified, alone[i].verified);
    EXPECT_EQ(together[i].refusal, alone[i].refusal);
    EXPECT_EQ(together[i].outcome, alone[i].outcome);
    EXPECT_EQ(together[i].gameDigest, alone[i].gameDigest);
    if (together[i].verified) games.insert(together[i].gameDigest);
  }
  EXPECT_TRUE(alone[0].verified) << alone[0].refusal;
  EXPECT_EQ(alone[0].outcome, (RunOutcome{"cleared", 13760, 762}));
  EXPECT_FALSE(alone.back().verified);
  EXPECT_EQ(games.size(), runs.size() - 1) << "two games with one digest";
}

}  // namespace
}  // namespace vs::testing
