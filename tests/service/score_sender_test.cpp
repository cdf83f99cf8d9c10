// The window's sender of scores against a board of the test's own on
// loopback: each kind of answer in the player's words, an answer too
// large, and a board too slow, given up within the sender's bound. The
// window's asking for the daily challenge: every answer that gives no day
// and tick of day refused with why.
#ifdef VS_HAVE_SCORE_SENDING
#include "platform/desktop/score_sender.h"

#include "platform/desktop/challenge_asking.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace vs {
namespace {

using namespace std::chrono_literals;

// A board of the test's own, serving on loopback from start() until stop().
struct LoopbackBoard : httplib::Server {
  // Set by start(), and not above 0 when no port could be bound, which is why the tests assert on
  // it before they build a URL.
  int port = 0;
  std::thread serving;
  void start() {
    // Bound on the caller's thread before the serving thread exists, so the port is known and a
    // client can connect as soon as start() returns.
    port = bind_to_any_port("127.0.0.1");
    serving = std::thread([this] { listen_after_bind(); });
  }
  // A failed ASSERT leaves the test early with the thread still running, and destroying a joinable
  // std::thread ends the whole program. After a test's own stop and join, the thread is no longer
  // joinable and this does nothing more.
  ~LoopbackBoard() override {
    httplib::Server::stop();
    if (serving.joinable()) serving.join();
  }
};

// A board's answer that comes after 3 s.
void answerSlowly(const httplib::Request&, httplib::Response& res) {
  // Must stay longer than both the 1 s bound and the 2900 ms the tests allow, so that a client
  // that waits for this answer fails the time check.
  std::this_thread::sleep_for(3s);
  res.set_content("{}", "application/json");
}

// The answers differ by folder: one server holds a route per case, and the sender's URL picks the
// route by its folder.
TEST(ScoreSender, SaysEachAnswerAndBoundsTheSlowAndTheLarge) {
  LoopbackBoard board;
  // Written on the server's thread and read by the test after finish(). answerSlowly does not
  // write it, so the /slow case compares the body left by /large, which is the same; a case with a
  // day placed between them would break that.
  std::string received;
  const auto answer = [&](int status, std::string body) {
    // The status and body are copied because the handler runs long after this call has returned;
    // the received text is shared by reference.
    return [&received, status, body](const httplib::Request& req, httplib::Response& res) {
      received = req.body;
      res.status = status;
      res.set_content(body, "application/json");
    };
  };
  board.Post("/ok/api/runs",
             answer(201, R"({"id": 4, "score": 4797, "rank": 3, "duplicate": false})"));
  board.Post("/daily/api/runs", answer(201, R"({"id": 5, "score": 4797, "rank": 3,
                                                "challenge_rank": 1, "duplicate": false})"));
  board.Post("/again/api/runs",
             answer(200, R"({"id": 4, "score": 4797, "rank": 3, "duplicate": true})"));
  board.Post("/refused/api/runs", answer(422, R"({"error": "check failed: tick 64"})"));
  board.Post("/busy/api/runs", answer(429, R"({"error": "too many submissions"})"));
  board.Post("/broken/api/runs", answer(500, "not JSON"));
  // One byte over the limit. Its status is 201, yet the expected result is a failure: the size
  // decides before the status counts.
  board.Post("/large/api/runs", answer(201, std::string(kMostAnswerBytes + 1, ' ')));
  board.Post("/slow/api/runs", answerSlowly);
  // The routes are all registered before serving starts, as the server reads its handler list
  // without a lock.
  board.start();
  const int port = board.port;
  ASSERT_GT(port, 0);

  struct Case {
    const char* folder;
    const char* line;
    bool answered;              // for good: not sent again
    const char* day = nullptr;  // a daily challenge's game, of this day
  };
  // Status 201, 200 and 422 settle the run for good, whether taken, known or refused. Status 429
  // and 500, an answer too large and one too late leave it open to be sent again.
  const Case cases[] = {
      {"/ok", "Sent: rank 3 on the board, 4797 points", true},
      {"/daily", "Sent: rank 3 on the board, rank 1 on the day's board, 4797 points", true,
       "2027-01-04"},
      {"/again", "Sent before: rank 3 on the board, 4797 points", true},
      {"/refused", "Not sent: check failed: tick 64", true},
      {"/busy", "Not sent: too many submissions", false},
      {"/broken", "Not sent: the board answered with status 500", false},
      {"/large", "Not sent: the board's answer is larger than 64 KiB", false},
      {"/slow", "Not sent: the board did not answer within 1 s", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ScoreSender::Bounds bounds;
    // The /slow line names this bound as "1 s", so the two change together.
    bounds.whole = 1s;
    ScoreSender sender(ServerUrl{"http", "127.0.0.1", port, c.folder}, "Zoë", bounds,
                       c.day != nullptr ? c.day : "");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sender.send("# voidskimmer run\n"));
    // finish() has not yet taken the first answer, so a second send is refused even if the board
    // has replied by now.
    EXPECT_FALSE(sender.send("another")) << "one request at a time";
    const std::optional<SendAnswer> a = sender.finish();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->line, c.line);
    EXPECT_EQ(a->answered, c.answered);
    // Between the 1 s bound and the 3 s handler: a slow machine has 1.9 s to spare, while waiting
    // out the answer would still fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms) << "not within the bound";
    EXPECT_FALSE(sender.sending());
    // Parsed without exceptions: a broken body becomes a discarded value, which fails the
    // comparison below instead of throwing. Comparing JSON leaves key order and escapes free.
    const nlohmann::json sent = nlohmann::json::parse(received, nullptr, false);
    nlohmann::json meant{{"name", "Zoë"}, {"run", "# voidskimmer run\n"}};
    // The comparison is of whole objects, so a game without a day must send no "challenge" key at
    // all, not an empty one.
    if (c.day != nullptr) meant["challenge"] = c.day;
    EXPECT_EQ(sent, meant);
  }
  // The port has to be closed before the last part asks it again. The join also waits for the slow
  // handler to end its sleep.
  board.stop();
  board.serving.join();

  // Nothing listening.
  ScoreSender gone(ServerUrl{"http", "127.0.0.1", port, ""}, "Zoë");
  ASSERT_TRUE(gone.send("run"));
  const std::optional<SendAnswer> a = gone.finish();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->line,
            "Not sent: the board at 127.0.0.1:" + std::to_string(port) + " cannot be reached");
}

// The board's answer to GET /api/challenge: a day of the calendar and a
// tick within a day, or why not.
TEST(ChallengeAsking, TakesADayAndATickOfDayAndNothingElse) {
  const std::string noDay = "the board's answer has no \"day\" of the form YYYY-MM-DD";
  const std::string noTick = "the board's answer has no \"start_tick\" from 0 to 1573039";
  // The rows sit at the edges: 1573039 is taken and 1573040 refused; 2028-02-29 exists and
  // 2027-02-29 does not; 18446744073709551615 does not fit a signed 64-bit tick. In the status 500
  // row, an error of 300 characters is quoted up to its first 200.
  struct Case {
    int status;
    std::string body;
    std::string why;  // empty: taken
    // Compared for taken rows alone, so refused rows leave it out.
    int64_t tick = 0;
  } const cases[] = {
      {200, R"({"day": "2027-01-04", "start_tick": 1234567, "today": true})", "", 1234567},
      {200, R"({"day": "2028-02-29", "start_tick": 0})", "", 0},
      {200, R"({"day": "2027-01-04", "start_tick": 1573039})", "", 1573039},
      {200, R"({"day": "2027-01-04", "start_tick": 1573040})", noTick},
      {200, R"({"day": "2027-01-04", "start_tick": -1})", noTick},
      {200, R"({"day": "2027-01-04", "start_tick": 12.5})", noTick},
      {200, R"({"day": "2027-01-04", "start_tick": "12"})", noTick},
      {200, R"({"day": "2027-01-04", "start_tick": 18446744073709551615})", noTick},
      {200, R"({"day": "2027-01-04"})", noTick},
      {200, R"({"day": "2027-02-29", "start_tick": 5})", noDay},
      {200, R"({"day": "2027-1-04", "start_tick": 5})", noDay},
      {200, R"({"day": "2027-01-04T00:00", "start_tick": 5})", noDay},
      {200, R"({"day": 20270104, "start_tick": 5})", noDay},
      {200, R"({"start_tick": 5})", noDay},
      {200, R"([{"day": "2027-01-04", "start_tick": 5}])",
       "the board's answer is not a JSON object"},
      {200, "not JSON", "the board's answer is not a JSON object"},
      {200, "", "the board's answer is not a JSON object"},
      {404, "Not Found", "the board answered with status 404: it keeps no daily challenge"},
      {400, R"({"error": "day wants a day, YYYY-MM-DD"})",
       "the board answered with status 400: day wants a day, YYYY-MM-DD"},
      {500, R"({"error": ")" + std::string(300, 'x') + "\"}",
       "the board answered with status 500: " + std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The reply is built by hand, so no server is needed. Its empty last field means that the
    // board did answer.
    const ChallengeAnswer a = readChallenge(BoardReply{c.status, c.body, ""});
    EXPECT_EQ(a.why, c.why);
    // A day and a reason exclude each other: a challenge is there exactly when the reason is
    // empty.
    ASSERT_EQ(a.challenge.has_value(), c.why.empty());
    if (a.challenge) {
      EXPECT_EQ(a.challenge->day, nlohmann::json::parse(c.body)["day"]);
      EXPECT_EQ(a.challenge->startTick, c.tick);
    }
  }
  // Status 0 with a reason stands for a board that gave no answer; the reason must come through
  // word for word.
  const ChallengeAnswer none =
      readChallenge(BoardReply{0, "", "the board at h:1 cannot be reached"});
  EXPECT_FALSE(none.challenge.has_value());
  EXPECT_EQ(none.why, "the board at h:1 cannot be reached");
}

// Asked of a board in a folder, within the bounds; a board not there says
// so.
TEST(ChallengeAsking, AsksTheBoardsFolderWithinTheBounds) {
  LoopbackBoard board;
  board.Get("/scores/api/challenge", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"day": "2027-01-04", "start_tick": 4242})", "application/json");
  });
  board.Get("/slow/api/challenge", answerSlowly);
  board.start();
  const int port = board.port;
  ASSERT_GT(port, 0);
  // The folder "/scores" goes in front of "/api/challenge", which is the one route that gives a
  // day here.
  const ChallengeAnswer a = askChallenge(ServerUrl{"http", "127.0.0.1", port, "/scores"});
  ASSERT_TRUE(a.challenge.has_value()) << a.why;
  EXPECT_EQ(a.challenge->day, "2027-01-04");
  EXPECT_EQ(a.challenge->startTick, 4242);
  BoardBounds bounds;
  bounds.whole = 1s;
  const auto started = std::chrono::steady_clock::now();
  // The reason comes without the "Not sent: " that the score sender puts before it.
  EXPECT_EQ(askChallenge(ServerUrl{"http", "127.0.0.1", port, "/slow"}, bounds).why,
            "the board did not answer within 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms) << "not within the bound";
  // Stopped and joined first, so that the same port, asked again below, refuses the connection.
  board.stop();
  board.serving.join();
  EXPECT_EQ(askChallenge(ServerUrl{"http", "127.0.0.1", port, ""}).why,
            "the board at 127.0.0.1:" + std::to_string(port) + " cannot be reached");
}

}  // namespace
}  // namespace vs
#endif
