// The board's entries in a database through SOCI: SQLite by default (a file
// name), PostgreSQL when given a "postgresql://" connection string. Every
// statement binds its values; each entry is committed by the time add()
// returns. One connection, used by one thread at a time. Several services
// may share one PostgreSQL database: the database decides what a game's one
// entry is, and nothing else is kept outside it.
//
// The schema is made or brought up to date when the store opens, in one
// transaction that one service at a time runs; its version is the one row of
// schema_version:
//   1  the runs table (a database without schema_version that has runs)
//   2  each run's challenge day, where it is on a day's board
#pragma once

#include <soci/soci.h>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vs::service {

struct Entry {
  int64_t id = 0;
  std::string name;
  int score = 0;
  std::string ending;  // cleared, destroyed, quit, error, closed
  int64_t ticks = 0;   // the run's length
  int64_t startTick = 0;
  std::string submitted;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  // "YYYY-MM-DD" when the run is on that day's challenge board, else empty.
  std::string challengeDay;
};

struct NewEntry {
  std::string name;
  int score = 0;
  std::string ending;
  int64_t ticks = 0;
  int64_t startTick = 0;
  std::string gameDigest;    // one entry for each game
  std::string runText;       // as it was sent
  std::string challengeDay;  // the day whose board it joins, if any
};

// Opens `sql` on `database`: SQLite's file, or PostgreSQL's connection
// string. Throws soci::soci_error when it cannot.
void openDatabase(soci::session& sql, const std::string& database);
bool isPostgres(const std::string& database);
// Whether this build has SOCI's PostgreSQL backend.
bool speaksPostgres();

// The schema this store makes.
constexpr int kSchemaVersion = 2;

class ScoreStore {
 public:
  // Opens (and makes, the first time) the board in `database`. Throws
  // soci::soci_error when it cannot.
  explicit ScoreStore(const std::string& database);

  struct Added {
    Entry entry;
    int64_t rank = 0;           // 1 for the best; earlier entries first among equal scores
    bool duplicate = false;     // the game was already on the board: its entry
    int64_t challengeRank = 0;  // on its day's board, when it is on one
  };
  Added add(const NewEntry& e);
  // The best `limit` entries, best first: of the whole board, or of one
  // day's challenge ("YYYY-MM-DD").
  std::vector<Entry> best(int64_t limit, const std::string& challengeDay = "");
  // The schema's version in the database.
  int schemaVersion();
  std::optional<Entry> entry(int64_t id);
  std::optional<std::string> runText(int64_t id);
  // False when there was no such entry.
  bool remove(int64_t id);
  int64_t count();
  void close();

 private:
  template <typename Value>
  std::optional<Entry> entryWhere(const char* column, const Value& value);
  int64_t rankLocked(const Entry& e, bool onItsDay);
  void makeSchema(bool postgres);
  bool hasTable(bool postgres, const std::string& name);

  std::mutex mutex_;
  soci::session sql_;
};

}  // namespace vs::service
