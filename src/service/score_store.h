// The board's entries in a database through SOCI: SQLite by default (a file
// name), PostgreSQL when given a "postgresql://" connection string. Every
// statement binds its values; each entry is committed by the time add()
// returns. One connection, used by one thread at a time.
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
};

struct NewEntry {
  std::string name;
  int score = 0;
  std::string ending;
  int64_t ticks = 0;
  int64_t startTick = 0;
  std::string gameDigest;  // one entry for each game
  std::string runText;     // as it was sent
};

class ScoreStore {
 public:
  // Opens (and makes, the first time) the board in `database`. Throws
  // soci::soci_error when it cannot.
  explicit ScoreStore(const std::string& database);

  struct Added {
    Entry entry;
    int64_t rank = 0;        // 1 for the best; earlier entries first among equal scores
    bool duplicate = false;  // the game was already on the board: its entry
  };
  Added add(const NewEntry& e);
  // The best `limit` entries, best first.
  std::vector<Entry> best(int64_t limit);
  std::optional<Entry> entry(int64_t id);
  std::optional<std::string> runText(int64_t id);
  int64_t rankOf(const Entry& e);
  // False when there was no such entry.
  bool remove(int64_t id);
  int64_t count();
  void close();

 private:
  template <typename Value>
  std::optional<Entry> entryWhere(const char* column, const Value& value);
  int64_t rankLocked(const Entry& e);

  std::mutex mutex_;
  soci::session sql_;
};

}  // namespace vs::service
