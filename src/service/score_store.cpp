/*
 * Keeps the board's entries in one table, `runs`, through a single SOCI session on SQLite or
 * PostgreSQL. The constructor opens the database and makes or upgrades the schema; the methods
 * called after that hold mutex_ while they use the session, and the helpers entryWhere() and
 * rankLocked() rely on their caller holding it. A game is entered once, by its digest. The order
 * of the board is the higher score first and, between equals, the lower id, and best() and
 * rankLocked() must agree on it.
 */
#include "service/score_store.h"

#include <soci/sqlite3/soci-sqlite3.h>
#ifdef VS_HAVE_POSTGRESQL
#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#endif

#include <ctime>

namespace vs::service {

namespace {

// Results are bound by position: entryWhere() and best() list their into() variables in this
// order, and all three must change together.
constexpr const char* kColumns =
    "id, name, score, ending, ticks, start_tick, submitted, challenge_day";

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char text[32];
  // The text has a fixed width, 20 characters, so comparing two of them as strings compares the
  // times.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &t);
  return text;
}

#ifdef VS_HAVE_POSTGRESQL
// The connection string as libpq's keywords and values: SOCI reads its
// parameters as such, not as a URI. libpq itself reads the URI.
std::string keywordsOf(const std::string& uri) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (options == nullptr) {
    // Copied before the library's message is freed; both happen before the throw, so nothing is
    // leaked.
    std::string why = error != nullptr ? error : "it does not read";
    PQfreemem(error);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    throw soci::soci_error("the connection string: " + why);
  }
  std::string out;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // Options that the URI does not set have no value and are left out.
    if (o->val == nullptr) continue;
    out.append(out.empty() ? "" : " ").append(o->keyword).append("='");
    for (const char* c = o->val; *c != '\0'; ++c) {
      // Inside the quotes a quote or a backslash needs a backslash before it: the value it's is
      // written as 'it\'s'.
      if (*c == '\'' || *c == '\\') out += '\\';
      out += *c;
    }
    out += '\'';
  }
  PQconninfoFree(options);
  return out;
}
#endif

}  // namespace

// Anything without one of these two prefixes is taken for the path of an SQLite file.
bool isPostgres(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

bool speaksPostgres() {
#ifdef VS_HAVE_POSTGRESQL
  return true;
#else
  return false;
#endif
}

void openDatabase(soci::session& sql, const std::string& database) {
  if (isPostgres(database)) {
#ifdef VS_HAVE_POSTGRESQL
    sql.open(soci::postgresql, keywordsOf(database));
#else
    throw soci::soci_error("this build speaks SQLite only");
#endif
  } else {
    sql.open(soci::sqlite3, "db=" + database);
    // Readers beside the one writer; a commit is on the disk before add()
    // returns; the operator's commands wait for the service's writes.
    sql << "PRAGMA journal_mode=WAL";
    sql << "PRAGMA synchronous=FULL";
    // In milliseconds: a statement waits up to 10 s for another connection's lock before it fails.
    sql << "PRAGMA busy_timeout=10000";
  }
}

ScoreStore::ScoreStore(const std::string& database) {
  openDatabase(sql_, database);
  makeSchema(isPostgres(database));
}

bool ScoreStore::hasTable(bool postgres, const std::string& name) {
  long long n = 0;
  if (postgres) {
    // current_schema() keeps a table of the same name elsewhere in the database from being taken
    // for ours.
    sql_ << "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
            "current_schema() AND table_name = :name",
        soci::into(n), soci::use(name);
  } else {
    sql_ << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name",
        soci::into(n), soci::use(name);
  }
  return n > 0;
}

// Makes the schema, or brings an older one up to date, in one transaction:
// a service that starts beside another waits for its upgrade (SQLite's
// write lock, taken at the start; PostgreSQL's lock of this transaction).
void ScoreStore::makeSchema(bool postgres) {
  sql_ << (postgres ? "BEGIN" : "BEGIN IMMEDIATE");
  try {
    // Must come before the tables are looked at: a service that had to wait here then sees the
    // finished schema of the other and does not make it again. The lock ends with the COMMIT or
    // the ROLLBACK.
    if (postgres) sql_ << "SELECT pg_advisory_xact_lock(7316039)";
    const bool versioned = hasTable(postgres, "schema_version");
    int version = 0;
    if (versioned) {
      soci::indicator found = soci::i_null;
      // MAX() over an empty table still gives a row, holding NULL; the indicator is needed to read
      // it without an exception.
      sql_ << "SELECT MAX(version) FROM schema_version", soci::into(version, found);
      if (found == soci::i_null) version = 0;
    }
    // A `runs` table with no recorded version is the schema of version 1, so only the later steps
    // are carried out on it.
    if (version == 0 && hasTable(postgres, "runs")) version = 1;
    if (version > kSchemaVersion) {
      throw soci::soci_error("its schema is of version " + std::to_string(version) +
                             ", newer than this service's " + std::to_string(kSchemaVersion));
    }
    // The steps build on each other: a new database goes through both, one of version 1 through
    // the second alone. A further version needs its own step after these and a higher
    // kSchemaVersion; a change to an existing step would not reach databases that have passed it.
    if (version < 1) {
      // Neither form gives the id of a removed entry to a later one, so an old link to a run
      // cannot come to show another.
      const std::string id = postgres ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                                      : "INTEGER PRIMARY KEY AUTOINCREMENT";
      // UNIQUE on `game` is what ON CONFLICT in add() rests on; without it the insert would fail.
      sql_ << "CREATE TABLE runs (id " + id +
                  ", name TEXT NOT NULL, score INTEGER NOT NULL, ending TEXT NOT NULL, "
                  "ticks BIGINT NOT NULL, start_tick BIGINT NOT NULL, "
                  "game TEXT NOT NULL UNIQUE, run TEXT NOT NULL, submitted TEXT NOT NULL)";
      sql_ << "CREATE INDEX runs_by_score ON runs (score DESC, id)";
    }
    if (version < 2) {
      // The column may be NULL, which is what entries from before this step hold: they belong to
      // no challenge.
      sql_ << "ALTER TABLE runs ADD COLUMN challenge_day TEXT";
      sql_ << "CREATE INDEX runs_by_challenge ON runs (challenge_day, score DESC, id)";
    }
    if (!versioned) sql_ << "CREATE TABLE schema_version (version INTEGER NOT NULL)";
    if (version < kSchemaVersion) {
      // Leaves a single row with the current version, whatever was there before.
      sql_ << "DELETE FROM schema_version";
      const int current = kSchemaVersion;
      sql_ << "INSERT INTO schema_version (version) VALUES (:v)", soci::use(current);
    }
    sql_ << "COMMIT";
  } catch (...) {
    try {
      sql_ << "ROLLBACK";
    } catch (const soci::soci_error&) {
      // The connection is gone: the database drops the transaction itself.
    }
    // Throws the first error again, the one that stopped the upgrade, even when the ROLLBACK
    // failed too.
    throw;
  }
}

int ScoreStore::schemaVersion() {
  std::lock_guard lock(mutex_);
  int version = 0;
  sql_ << "SELECT MAX(version) FROM schema_version", soci::into(version);
  return version;
}

// `column` becomes part of the SQL text, so it must be a name written in this code, never input;
// the value is bound. The callers pass "game" and "id", both unique, so one row at most matches.
template <typename Value>
std::optional<Entry> ScoreStore::entryWhere(const char* column, const Value& value) {
  Entry e;
  long long id = 0, ticks = 0, start = 0;
  soci::indicator found = soci::i_null, day = soci::i_null;
  sql_ << "SELECT " << kColumns << " FROM runs WHERE " << column << " = :v", soci::into(id, found),
      soci::into(e.name), soci::into(e.score), soci::into(e.ending), soci::into(ticks),
      soci::into(start), soci::into(e.submitted), soci::into(e.challengeDay, day), soci::use(value);
  if (!sql_.got_data() || found == soci::i_null) return std::nullopt;
  e.id = id;
  e.ticks = ticks;
  e.startTick = start;
  if (day == soci::i_null) e.challengeDay.clear();
  return e;
}

// On the whole board, or among the runs of its challenge day.
int64_t ScoreStore::rankLocked(const Entry& e, bool onItsDay) {
  long long better = 0;
  const long long id = e.id;
  if (onItsDay) {
    sql_ << "SELECT COUNT(*) FROM runs WHERE challenge_day = :day AND "
            "(score > :s1 OR (score = :s2 AND id < :id))",
        soci::into(better), soci::use(e.challengeDay), soci::use(e.score), soci::use(e.score),
        soci::use(id);
  } else {
    sql_ << "SELECT COUNT(*) FROM runs WHERE score > :s1 OR (score = :s2 AND id < :id)",
        soci::into(better), soci::use(e.score), soci::use(e.score), soci::use(id);
  }
  // One more than the entries ahead of it: with scores 900, 700 and 700, the later of the two
  // equal runs has two ahead and is third.
  return better + 1;
}

ScoreStore::Added ScoreStore::add(const NewEntry& n) {
  std::lock_guard lock(mutex_);
  const long long ticks = n.ticks, start = n.startTick;
  const std::string submitted = utcNow();
  // An empty day is stored as NULL, so the run matches no day's board.
  soci::indicator day = n.challengeDay.empty() ? soci::i_null : soci::i_ok;
  // One statement, committed on its own: the entry is there, or the game
  // already was (from this service or another on the same database).
  soci::statement insert =
      (sql_.prepare << "INSERT INTO runs (name, score, ending, ticks, start_tick, game, run, "
                       "submitted, challenge_day) VALUES (:name, :score, :ending, :ticks, :start, "
                       ":game, :run, :submitted, :day) ON CONFLICT (game) DO NOTHING",
       soci::use(n.name), soci::use(n.score), soci::use(n.ending), soci::use(ticks),
       soci::use(start), soci::use(n.gameDigest), soci::use(n.runText), soci::use(submitted),
       soci::use(n.challengeDay, day));
  insert.execute(true);
  Added added;
  // On a conflict nothing is written and no row is affected, which marks the game as already
  // there.
  added.duplicate = insert.get_affected_rows() == 0;
  // Looked up by the game and not by a new id, so the same line finds the new entry or the earlier
  // one.
  std::optional<Entry> e = entryWhere("game", n.gameDigest);
  if (!e) throw soci::soci_error("the entry just added is not on the board");
  added.entry = *e;
  // Counted after the insert has been committed, so an entry made meanwhile by another service on
  // the same database may already be included.
  added.rank = rankLocked(*e, false);
  if (!e->challengeDay.empty()) added.challengeRank = rankLocked(*e, true);
  return added;
}

std::vector<Entry> ScoreStore::best(int64_t limit, const std::string& challengeDay) {
  std::lock_guard lock(mutex_);
  std::vector<Entry> out;
  Entry e;
  long long id = 0, ticks = 0, start = 0, n = limit;
  soci::indicator day = soci::i_null;
  // Without a day the condition becomes '' = '', which is true for every row; the day is bound in
  // either case, so the list of bound values stays the same.
  const bool oneDay = !challengeDay.empty();
  soci::statement st =
      (sql_.prepare << "SELECT " << kColumns
                    << " FROM runs"
                    // Both forms bind the day, so that one statement serves.
                    << (oneDay ? " WHERE challenge_day = :day" : " WHERE :day = ''")
                    << " ORDER BY score DESC, id LIMIT :n",
       soci::into(id), soci::into(e.name), soci::into(e.score), soci::into(e.ending),
       soci::into(ticks), soci::into(start), soci::into(e.submitted),
       soci::into(e.challengeDay, day), soci::use(challengeDay), soci::use(n));
  // Runs the query without fetching: with true, the first row would be read here and the loop
  // would start at the second.
  st.execute();
  while (st.fetch()) {
    e.id = id;
    e.ticks = ticks;
    e.startTick = start;
    // `e` is used again for each row, so without this an entry with no day could keep the day of
    // the row before it.
    if (day == soci::i_null) e.challengeDay.clear();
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
  // Tells an unknown id from an entry: the caller gets nothing, not an empty text.
  if (!sql_.got_data() || found == soci::i_null) return std::nullopt;
  return text;
}

bool ScoreStore::remove(int64_t id) {
  std::lock_guard lock(mutex_);
  const long long key = id;
  // The digest goes with the row, so the same game can be entered again later, under a new id.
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
  // Waits for a call in progress on another thread before the session is closed. Calls made
  // afterwards find no open database.
  std::lock_guard lock(mutex_);
  sql_.close();
}

}  // namespace vs::service
