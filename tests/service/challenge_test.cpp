// The daily challenge: one start tick for each day in UTC; a run that starts
// in it, sent that day, is on that day's board; one that starts elsewhere is
// refused there and takes its place on the main board.
#include <set>

#include "machine/platform.h"
#include "service/daily_challenge.h"
#include "service/service_fixture.h"

namespace vs::testing {
namespace {

constexpr const char* kDay = "2027-01-04";

// The cleared level's keys played as a challenge game of `day`: from its
// start tick, the title on virtual time as in the headless runner (and in
// the window after Tab), the keys after it as they are.
std::string challengeRun(const std::string& day, const std::filesystem::path& folder) {
  std::string keys = readWholeFile(scriptPath("clear_level.keys"));
  keys.replace(0, keys.find('\n'),
               "# start-tick " + std::to_string(service::challengeStartTick(day)));
  return recordRun(keys, folder);
}

std::string challengeSubmission(const std::string& name, const std::string& run,
                                const std::string& day) {
  return nlohmann::json{{"name", name}, {"run", run}, {"challenge", day}}.dump();
}

TEST(ServiceChallenge, EachDayHasOneStartTickWithinTheDay) {
  struct Case {
    const char* text;
    const char* day;  // nullptr: not a day
  } const cases[] = {
      {"2027-01-04", "2027-01-04"}, {"2028-02-29", "2028-02-29"},
      {"2027-02-29", nullptr},      {"2027-13-01", nullptr},
      {"2027-1-04", nullptr},       {"2027-01-04T00", nullptr},
      {"20270104", nullptr},        {"", nullptr},
      {"2027-01-0x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto day = service::calendarDay(c.text);
    EXPECT_EQ(day.has_value(), c.day != nullptr);
    if (c.day != nullptr && day) {
      EXPECT_EQ(*day, c.day);
    }
  }
  EXPECT_EQ(service::dayAfter("2027-12-31"), "2028-01-01");
  EXPECT_EQ(service::dayAfter("2028-02-28"), "2028-02-29");
  // Spread over the day, and a different tick from one day to the next.
  std::set<int64_t> ticks;
  std::string day = "2027-01-01";
  for (int i = 0; i < 366; ++i, day = service::dayAfter(day)) {
    const int64_t t = service::challengeStartTick(day);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, kTicksPerDay);
    ticks.insert(t);
  }
  EXPECT_GT(ticks.size(), 360u);
  EXPECT_GT(*ticks.rbegin() - *ticks.begin(), kTicksPerDay * 9 / 10);
}

TEST_F(ServiceTest, AChallengeRunJoinsItsDaysBoardAndAnotherStartIsRefusedThere) {
  withTitlePicture();
  const std::string challenge = challengeRun(kDay, dir_);
  ASSERT_EQ(challenge.find("score 0 "), std::string::npos) << challenge;
  startService({"--today", kDay, "--submit-rate", "100/60"});

  auto today = client().Get("/api/challenge");
  ASSERT_TRUE(today);
  ASSERT_EQ(today->status, 200) << today->body;
  const int64_t tick = service::challengeStartTick(kDay);
  EXPECT_EQ(body(today)["day"], kDay);
  EXPECT_EQ(body(today)["start_tick"], tick);
  EXPECT_EQ(body(today)["today"], true);
  EXPECT_EQ(body(today)["ends"], "2027-01-05T00:00:00Z");
  EXPECT_EQ(body(today)["scores"], std::string("/api/scores?challenge=") + kDay);
  auto other = client().Get("/api/challenge?day=2027-01-05");
  ASSERT_TRUE(other);
  EXPECT_EQ(body(other)["start_tick"], service::challengeStartTick("2027-01-05"));
  EXPECT_EQ(body(other)["today"], false);

  // The challenge game, asked for as one: on the day's board.
  auto accepted =
      client().Post("/api/runs", challengeSubmission("daily", challenge, kDay), "application/json");
  ASSERT_TRUE(accepted);
  ASSERT_EQ(accepted->status, 201) << accepted->body;
  EXPECT_EQ(body(accepted)["challenge"], kDay);
  EXPECT_EQ(body(accepted)["challenge_rank"], 1);
  EXPECT_EQ(body(accepted)["start_tick"], tick);

  // A game from another start tick: refused on the day's board, before any
  // replay; accepted on the main board.
  const std::string& elsewhere = clearedRun();
  auto refused =
      client().Post("/api/runs", challengeSubmission("other", elsewhere, kDay), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422) << refused->body;
  EXPECT_NE(body(refused)["error"].get<std::string>().find("today's challenge in tick " +
                                                           std::to_string(tick)),
            std::string::npos)
      << refused->body;
  auto main = post("other", elsewhere);
  ASSERT_TRUE(main);
  ASSERT_EQ(main->status, 201) << main->body;
  EXPECT_TRUE(body(main)["challenge"].is_null()) << main->body;
  EXPECT_FALSE(body(main).contains("challenge_rank")) << main->body;

  // Another day's challenge, or not a day, is refused.
  for (const auto& [day, status] :
       {std::pair{"2027-01-03", 422}, {"2027-01-05", 422}, {"yesterday", 400}}) {
    SCOPED_TRACE(day);
    auto r =
        client().Post("/api/runs", challengeSubmission("x", challenge, day), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << r->body;
  }

  auto board = client().Get(std::string("/api/scores?challenge=") + kDay);
  ASSERT_TRUE(board);
  const auto daily = body(board);
  ASSERT_EQ(daily.size(), 1u) << board->body;
  EXPECT_EQ(daily[0]["name"], "daily");
  auto all = client().Get("/api/scores");
  ASSERT_TRUE(all);
  EXPECT_EQ(body(all).size(), 2u) << all->body;
  auto before = client().Get("/api/scores?challenge=2027-01-03");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->body, "[]");
  for (const char* bad :
       {"/api/scores?challenge=2027-02-30", "/api/challenge?day=tomorrow", "/?challenge=x"}) {
    auto b = client().Get(bad);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->status, 400) << bad;
  }

  // The day's page lists its runs and says what is the same for everyone;
  // the main board leads to it.
  auto page = client().Get(std::string("/?challenge=") + kDay);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find(">daily<"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find(">other<"), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("everyone meets the same rocks at the doors"), std::string::npos);
  EXPECT_NE(page->body.find("each split reseeds"), std::string::npos);
  auto front = client().Get("/");
  ASSERT_TRUE(front);
  EXPECT_NE(front->body.find(std::string("href=\"/?challenge=") + kDay + "\""), std::string::npos)
      << front->body;
}

// A run of the day's tick sent without asking is on the day's board too;
// the same game sent the next day is the entry it was.
TEST_F(ServiceTest, ARunOfTheDaysTickSentThatDayIsOnItsBoard) {
  withTitlePicture();
  const std::string challenge = challengeRun(kDay, dir_);
  startService({"--today", kDay});
  auto r = post("unasked", challenge);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201) << r->body;
  EXPECT_EQ(body(r)["challenge"], kDay);
  stopService();
  // The operator lists a day's board.
  for (const auto& [day, shows] :
       {std::pair{kDay, "unasked"}, {"2027-01-05", "The board is empty."}}) {
    const Exit list = runChild({VS_SCORES, "--db", "board.sqlite", "--list", "--challenge", day},
                               dir_, std::chrono::seconds(30));
    EXPECT_TRUE(list.exited && list.status == 0) << list.describe();
    EXPECT_NE(list.out.find(shows), std::string::npos) << list.out;
  }
  startService({"--today", "2027-01-05"});
  auto again = client().Post("/api/runs", challengeSubmission("late", challenge, "2027-01-05"),
                             "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 422) << again->body;
  auto next = client().Get("/api/scores?challenge=2027-01-05");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "[]");
}

}  // namespace
}  // namespace vs::testing
