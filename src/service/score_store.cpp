#include "service/score_store.h"

#include <soci/sqlite3/soci-sqlite3.h>
#ifdef VS_HAVE_POSTGRESQL
#include <soci/postgresql/soci-postgresql.h>
#endif

#include <ctime>

namespace vs::service {

namespace {

constexpr const char* kColumns = "id, name, score, ending, ticks, start_tick, submitted";

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
  return text;
}

bool isPostgres(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

}  // namespace

ScoreStore::ScoreStore(const std::string& database) {
  const bool postgres = isPostgres(database);
  if (postgres) {
#ifdef VS_HAVE_POSTGRESQL
    sql_.open(soci::postgresql, database);
#else
    throw soci::soci_error("this build speaks SQLite only");
#endif
  } else {
    sql_.open(soci::sqlite3, "db=" + database);
    // Readers beside the one writer; a commit is on the disk before add()
    // returns; the operator's commands wait for the service's writes.
    sql_ << "PRAGMA journal_mode=WAL";
    sql_ << "PRAGMA synchronous=FULL";
    sql_ << "PRAGMA busy_timeout=10000";
  }
  const std::string id = postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                                  : "INTEGER PRIMARY KEY AUTOINCREMENT";
  soci::transaction schema(sql_);
  sql_ << "CREATE TABLE IF NOT EXISTS runs ("
          "id " +
              id +
              ", "
              "name TEXT NOT NULL, score INTEGER NOT NULL, ending TEXT NOT NULL, "
              "ticks BIGINT NOT NULL, start_tick BIGINT NOT NULL, "
              "game TEXT NOT NULL UNIQUE, run TEXT NOT NULL, submitted TEXT NOT NULL)";
  sql_ << "CREATE INDEX IF NOT EXISTS runs_by_score ON runs (score DESC, id)";
  schema.commit();
}

template <typename Value>
std::optional<Entry> ScoreStore::entryWhere(const char* column, const Value& value) {
  Entry e;
  long long id = 0, ticks = 0, start = 0;
  soci::indicator found = soci::i_null;
  sql_ << "SELECT " << kColumns << " FROM runs WHERE " << column << " = :v", soci::into(id, found),
      soci::into(e.name), soci::into(e.score), soci::into(e.ending), soci::into(ticks),
      soci::into(start), soci::into(e.submitted), soci::use(value);
  if (!sql_.got_data() || found == soci::i_null) return std::nullopt;
  e.id = id;
  e.ticks = ticks;
  e.startTick = start;
  return e;
}

int64_t ScoreStore::rankLocked(const Entry& e) {
  long long better = 0;
  const long long id = e.id;
  sql_ << "SELECT COUNT(*) FROM runs WHERE score > :s1 OR (score = :s2 AND id < :id)",
      soci::into(better), soci::use(e.score), soci::use(e.score), soci::use(id);
  return better + 1;
}

ScoreStore::Added ScoreStore::add(const NewEntry& n) {
  std::lock_guard lock(mutex_);
  const long long ticks = n.ticks, start = n.startTick;
  const std::string submitted = utcNow();
  // One statement, committed on its own: the entry is there, or the game
  // already was.
  soci::statement insert =
      (sql_.prepare << "INSERT INTO runs (name, score, ending, ticks, start_tick, game, run, "
                       "submitted) VALUES (:name, :score, :ending, :ticks, :start, :game, :run, "
                       ":submitted) ON CONFLICT (game) DO NOTHING",
       soci::use(n.name), soci::use(n.score), soci::use(n.ending), soci::use(ticks),
       soci::use(start), soci::use(n.gameDigest), soci::use(n.runText), soci::use(submitted));
  insert.execute(true);
  Added added;
  added.duplicate = insert.get_affected_rows() == 0;
  std::optional<Entry> e = entryWhere("game", n.gameDigest);
  if (!e) throw soci::soci_error("the entry just added is not on the board");
  added.entry = *e;
  added.rank = rankLocked(*e);
  return added;
}

std::vector<Entry> ScoreStore::best(int64_t limit) {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  Entry e;
  long long id = 0, ticks = 0, start = 0, n = limit;
  soci::statement st =
      (sql_.prepare << "SELECT " << kColumns << " FROM runs ORDER BY score DESC, id LIMIT :n",
       soci::into(id), soci::into(e.name), soci::into(e.score), soci::into(e.ending),
       soci::into(ticks), soci::into(start), soci::into(e.submitted), soci::use(n));
  st.execute();
  while (st.fetch()) {
    e.id = id;
    e.ticks = ticks;
    e.startTick = start;
    out.push_back(e);
  }
  return out;
}

std::optional<Entry> ScoreStore::entry(int64_t id) {
  std::lock_guard lock(mutex_);
  return entryWhere("id", static_cast<long long>(id));
}

std::optional<std::string> ScoreStore::runText(int64_t id) {
  std::lock_guard lock(mutex_);
  std::string text;
  const long long key = id;
  soci::indicator found = soci::i_null;
  sql_ << "SELECT run FROM runs WHERE id = :id", soci::into(text, found), soci::use(key);
  if (!sql_.got_data() || found == soci::i_null) return std::nullopt;
  return text;
}

int64_t ScoreStore::rankOf(const Entry& e) {
  std::lock_guard lock(mutex_);
  return rankLocked(e);
}

bool ScoreStore::remove(int64_t id) {
  std::lock_guard lock(mutex_);
  const long long key = id;
  soci::statement st = (sql_.prepare << "DELETE FROM runs WHERE id = :id", soci::use(key));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

int64_t ScoreStore::count() {
  std::lock_guard lock(mutex_);
  long long n = 0;
  sql_ << "SELECT COUNT(*) FROM runs", soci::into(n);
  return n;
}

void ScoreStore::close() {
  std::lock_guard lock(mutex_);
  sql_.close();
}

}  // namespace vs::service
