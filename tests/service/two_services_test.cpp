// Two services on one PostgreSQL database, started at once on an empty
// database: the same and different runs sent to both at the same time give
// one board, the same from either, with each game once and none lost.
#include <map>
#include <set>
#include <thread>

#include "service/postgres_cluster.h"
#include "service/service_fixture.h"

namespace vs::testing {
namespace {

struct Answer {
  int status = 0;
  nlohmann::json body;
  std::string error;  // the client's, when there was no answer
};

Answer send(int port, const std::string& name, const std::string& run) {
  auto r = clientOf(port).Post("/api/runs", submission(name, run), "application/json");
  if (!r) return {0, {}, httplib::to_string(r.error())};
  return {r->status, nlohmann::json::parse(r->body, nullptr, false), ""};
}

TEST(ServiceOnPostgres, TwoServicesKeepOneBoard) {
  std::string why;
  auto cluster = PostgresCluster::start(why);
  if (!cluster) GTEST_SKIP() << why;
  const std::string db = cluster->newDatabase("board");
  ScratchFolder folder("two-services");
  ASSERT_TRUE(copyTitlePicture(folder.path()));
  constexpr int kRuns = 24;
  const std::vector<std::string> runs = variousClearedRuns(folder.path(), kRuns);

  // Both start at once on the empty database: one makes the schema, the
  // other waits for it.
  std::unique_ptr<Child> services[2];
  int ports[2] = {0, 0};
  std::string errors[2];
  const std::vector<std::string> args = {"--submit-rate", "1000/60", "--workers", "2"};
  {
    std::thread second(
        [&] { services[1] = startScores(folder.path(), db, args, ports[1], errors[1]); });
    services[0] = startScores(folder.path(), db, args, ports[0], errors[0]);
    second.join();
  }
  ASSERT_NE(ports[0], 0) << errors[0];
  ASSERT_NE(ports[1], 0) << errors[1];

  // Four senders take the runs in turn, so that different runs reach the
  // services together; each run goes to both at the same moment.
  std::vector<Answer> answers(2 * kRuns);
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s) {
    senders.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < kRuns;) {
        const auto at = static_cast<size_t>(i);
        std::thread other([&, at] { answers[2 * at + 1] = send(ports[1], "second", runs[at]); });
        answers[2 * at] = send(ports[0], "first", runs[at]);
        other.join();
      }
    });
  }
  for (auto& t : senders) t.join();

  // Each game entered once, by one of the two; the other was told it is the
  // same entry.
  std::map<int64_t, size_t> runOfId;
  for (size_t i = 0; i < static_cast<size_t>(kRuns); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const Answer& a = answers[2 * i];
    const Answer& b = answers[2 * i + 1];
    ASSERT_TRUE(a.error.empty() && b.error.empty()) << a.error << b.error;
    ASSERT_TRUE(a.body.is_object() && a.body.contains("id")) << a.status << a.body;
    ASSERT_TRUE(b.body.is_object() && b.body.contains("id")) << b.status << b.body;
    EXPECT_EQ(std::set<int>({a.status, b.status}), std::set<int>({200, 201}));
    EXPECT_NE(a.body["duplicate"], b.body["duplicate"]);
    EXPECT_EQ(a.body["id"], b.body["id"]);
    EXPECT_EQ(a.body["name"], b.body["name"]);
    EXPECT_EQ(a.body["score"], 13760);
    EXPECT_TRUE(runOfId.emplace(a.body["id"].get<int64_t>(), i).second) << "two games have one id";
  }

  // The board is the same from either: every game once, and each run file
  // as it was sent.
  std::string boards[2];
  for (int s = 0; s < 2; ++s) {
    auto r = clientOf(ports[s]).Get("/api/scores?limit=500");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    boards[s] = r->body;
  }
  EXPECT_EQ(boards[0], boards[1]);
  const auto board = nlohmann::json::parse(boards[0]);
  ASSERT_EQ(board.size(), static_cast<size_t>(kRuns)) << boards[0];
  std::set<int64_t> listed;
  for (const auto& e : board) listed.insert(e["id"].get<int64_t>());
  EXPECT_EQ(listed.size(), runOfId.size());
  for (const auto& [id, run] : runOfId) {
    EXPECT_TRUE(listed.count(id)) << "entry " << id << " is not on the board";
    for (int s = 0; s < 2; ++s) {
      auto file = clientOf(ports[s]).Get("/api/runs/" + std::to_string(id));
      ASSERT_TRUE(file);
      EXPECT_EQ(file->body, runs[run]) << "entry " << id << " from service " << s;
    }
  }
  for (auto& s : services) {
    const Exit e = s->stop(SIGTERM, std::chrono::seconds(60));
    EXPECT_TRUE(e.exited && e.status == 0) << e.describe();
  }
}

}  // namespace
}  // namespace vs::testing
