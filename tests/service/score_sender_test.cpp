// The window's sender of scores against a board of the test's own on
// loopback: each kind of answer in the player's words, an answer too
// large, and a board too slow, given up within the sender's bound.
#ifdef VS_HAVE_SCORE_SENDING
#include "platform/desktop/score_sender.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace vs {
namespace {

using namespace std::chrono_literals;

TEST(ScoreSender, SaysEachAnswerAndBoundsTheSlowAndTheLarge) {
  httplib::Server board;
  std::string received;
  const auto answer = [&](int status, std::string body) {
    return [&received, status, body](const httplib::Request& req, httplib::Response& res) {
      received = req.body;
      res.status = status;
      res.set_content(body, "application/json");
    };
  };
  board.Post("/ok/api/runs",
             answer(201, R"({"id": 4, "score": 4797, "rank": 3, "duplicate": false})"));
  board.Post("/again/api/runs",
             answer(200, R"({"id": 4, "score": 4797, "rank": 3, "duplicate": true})"));
  board.Post("/refused/api/runs", answer(422, R"({"error": "check failed: tick 64"})"));
  board.Post("/busy/api/runs", answer(429, R"({"error": "too many submissions"})"));
  board.Post("/broken/api/runs", answer(500, "not JSON"));
  board.Post("/large/api/runs", answer(201, std::string(kMostAnswerBytes + 1, ' ')));
  board.Post("/slow/api/runs", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(3s);
    res.set_content("{}", "application/json");
  });
  const int port = board.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { board.listen_after_bind(); });

  struct Case {
    const char* folder;
    const char* line;
    bool answered;  // for good: not sent again
  };
  const Case cases[] = {
      {"/ok", "Sent: rank 3 on the board, 4797 points", true},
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
    bounds.whole = 1s;
    ScoreSender sender(ServerUrl{"http", "127.0.0.1", port, c.folder}, "Zoë", bounds);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sender.send("# voidskimmer run\n"));
    EXPECT_FALSE(sender.send("another")) << "one request at a time";
    const std::optional<SendAnswer> a = sender.finish();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->line, c.line);
    EXPECT_EQ(a->answered, c.answered);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms) << "not within the bound";
    EXPECT_FALSE(sender.sending());
    const nlohmann::json sent = nlohmann::json::parse(received, nullptr, false);
    EXPECT_EQ(sent, (nlohmann::json{{"name", "Zoë"}, {"run", "# voidskimmer run\n"}}));
  }
  board.stop();
  serving.join();

  // Nothing listening.
  ScoreSender gone(ServerUrl{"http", "127.0.0.1", port, ""}, "Zoë");
  ASSERT_TRUE(gone.send("run"));
  const std::optional<SendAnswer> a = gone.finish();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->line,
            "Not sent: the board at 127.0.0.1:" + std::to_string(port) + " cannot be reached");
}

}  // namespace
}  // namespace vs
#endif
