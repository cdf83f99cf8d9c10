// The board's schema made or brought up to date as the store opens, in one
// transaction, on SQLite and on PostgreSQL: from an empty database, and from
// one with the schema the service wrote before it had challenge days.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <memory>
#include <string>

#include "service/postgres_cluster.h"
#include "service/score_store.h"
#include "support/folder_test.h"

namespace vs::testing {
namespace {

using service::NewEntry;
using service::ScoreStore;

// The statements the service made its board with before the schema had a
// version (its table of runs and their order), for each store.
void makeFirstSchema(soci::session& sql, bool postgres) {
  const std::string id = postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                                  : "INTEGER PRIMARY KEY AUTOINCREMENT";
  sql << "CREATE TABLE runs (id " + id +
             ", name TEXT NOT NULL, score INTEGER NOT NULL, ending TEXT NOT NULL, ticks BIGINT "
             "NOT NULL, start_tick BIGINT NOT NULL, game TEXT NOT NULL UNIQUE, run TEXT NOT NULL, "
             "submitted TEXT NOT NULL)";
  sql << "CREATE INDEX runs_by_score ON runs (score DESC, id)";
  const std::string name = "old pilot", ending = "cleared", game = "g-old", run = "old run",
                    submitted = "2026-12-31T23:59:59Z";
  const int score = 900;
  const long long ticks = 762, start = 4242;
  sql << "INSERT INTO runs (name, score, ending, ticks, start_tick, game, run, submitted) VALUES "
         "(:n, :s, :e, :t, :st, :g, :r, :sub)",
      soci::use(name), soci::use(score), soci::use(ending), soci::use(ticks), soci::use(start),
      soci::use(game), soci::use(run), soci::use(submitted);
}

bool hasColumn(soci::session& sql, bool postgres, const std::string& column) {
  long long n = 0;
  if (postgres) {
    sql << "SELECT COUNT(*) FROM information_schema.columns WHERE table_name = 'runs' AND "
           "column_name = :c",
        soci::into(n), soci::use(column);
  } else {
    sql << "SELECT COUNT(*) FROM pragma_table_info('runs') WHERE name = :c", soci::into(n),
        soci::use(column);
  }
  return n > 0;
}

NewEntry entryOf(const std::string& game, int score, const std::string& day) {
  return {"pilot " + game, score, "cleared", 762, 100, game, "run of " + game, day};
}

class ServiceSchemaTest : public FolderTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    postgres_ = std::string(GetParam()) == "postgresql";
    if (!postgres_) return;
    std::string why;
    cluster_ = PostgresCluster::start(why);
    if (!cluster_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    cluster_.reset();
    FolderTest::TearDown();
  }
  std::string newDatabase(const std::string& name) {
    return postgres_ ? cluster_->newDatabase(name) : (dir_ / (name + ".sqlite")).string();
  }

  bool postgres_ = false;
  std::unique_ptr<PostgresCluster> cluster_;
};

TEST_P(ServiceSchemaTest, AnEmptyDatabaseGetsTheWholeSchemaOnce) {
  const std::string db = newDatabase("fresh");
  {
    ScoreStore store(db);
    EXPECT_EQ(store.schemaVersion(), service::kSchemaVersion);
    EXPECT_EQ(store.add(entryOf("a", 500, "2027-01-04")).challengeRank, 1);
    EXPECT_EQ(store.add(entryOf("b", 700, "")).rank, 1);
  }
  // Opened again, the schema is as it was and so are the entries.
  ScoreStore store(db);
  EXPECT_EQ(store.schemaVersion(), service::kSchemaVersion);
  ASSERT_EQ(store.best(10).size(), 2u);
  const auto day = store.best(10, "2027-01-04");
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0].name, "pilot a");
  EXPECT_EQ(day[0].challengeDay, "2027-01-04");
  EXPECT_TRUE(store.best(10, "2027-01-05").empty());
}

TEST_P(ServiceSchemaTest, TheFirstSchemaIsUpgradedWithItsEntries) {
  const std::string db = newDatabase("first");
  {
    soci::session sql;
    service::openDatabase(sql, db);
    makeFirstSchema(sql, postgres_);
  }
  ScoreStore store(db);
  EXPECT_EQ(store.schemaVersion(), service::kSchemaVersion);
  const auto old = store.best(10);
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].name, "old pilot");
  EXPECT_EQ(old[0].score, 900);
  EXPECT_EQ(old[0].startTick, 4242);
  EXPECT_EQ(old[0].challengeDay, "");
  EXPECT_EQ(store.runText(old[0].id), "old run");
  // New entries follow it, on the board and on their day's; the old game is
  // still one entry.
  const auto added = store.add(entryOf("new", 1000, "2027-01-04"));
  EXPECT_GT(added.entry.id, old[0].id);
  EXPECT_EQ(added.rank, 1);
  EXPECT_EQ(added.challengeRank, 1);
  EXPECT_TRUE(store.add(entryOf("g-old", 5, "")).duplicate);
  EXPECT_EQ(store.count(), 2);
  EXPECT_EQ(store.best(10, "2027-01-04").size(), 1u);
}

// The upgrade is one transaction: one that fails halfway leaves the
// database as it was, and a schema newer than the service's is refused.
TEST_P(ServiceSchemaTest, AFailedUpgradeChangesNothingAndANewerSchemaIsRefused) {
  const std::string db = newDatabase("halfway");
  soci::session sql;
  service::openDatabase(sql, db);
  makeFirstSchema(sql, postgres_);
  // In the way of the upgrade's second statement, after its first.
  sql << "CREATE INDEX runs_by_challenge ON runs (name)";
  EXPECT_THROW(ScoreStore{db}, soci::soci_error);
  EXPECT_FALSE(hasColumn(sql, postgres_, "challenge_day"));
  long long versions = 0;
  if (postgres_) {
    sql << "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'schema_version'",
        soci::into(versions);
  } else {
    sql << "SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_version'", soci::into(versions);
  }
  EXPECT_EQ(versions, 0) << "the version table outlived the failed upgrade";

  sql << "DROP INDEX runs_by_challenge";
  { ScoreStore upgraded(db); }
  EXPECT_TRUE(hasColumn(sql, postgres_, "challenge_day"));
  sql << "UPDATE schema_version SET version = 3";
  try {
    ScoreStore newer(db);
    ADD_FAILURE() << "a newer schema was opened";
  } catch (const soci::soci_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this service's"), std::string::npos)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ServiceSchemaTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace vs::testing
