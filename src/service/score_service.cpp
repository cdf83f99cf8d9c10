/*
 * Serves the score board over HTTP. The constructor sets the server's limits, handlers and routes;
 * bind() must then succeed before serve(), which blocks until stop(). A request first passes
 * screen(), which judges its origin and its rate, and then goes to its route. A submission is read
 * piece by piece within a size and a time, checked by submit(), replayed in the pool while the
 * connection's thread waits, and entered in the store; the other API routes and the board's page
 * answer without a replay. Connection threads share the pool, the rate limits and the store.
 */
#include "service/score_service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "runs/run_file.h"
#include "service/board_page.h"
#include "service/daily_challenge.h"
#include "service/player_name.h"

namespace vs::service {

namespace {

using nlohmann::json;

// A submission's body: the run (64 KB) written as a JSON string, where a
// line end takes two bytes, with room for the name.
size_t maxBodyBytes(const ReplayLimits& limits) {
  // With the default limit of 65536 bytes this is 135168.
  return 2 * limits.maxRunBytes + 4096;
}

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // Bytes that are not UTF-8 are replaced, where dump() would otherwise throw. Refusals quote text
  // from the client, sometimes cut at a fixed length, which can split a character.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
  answer(res, status, json{{"error", why}});
}

json entryJson(const Entry& e) {
  // An entry outside any challenge has "challenge": null, not an empty string.
  return json{{"id", e.id},
              {"name", e.name},
              {"score", e.score},
              {"ending", e.ending},
              {"ticks", e.ticks},
              {"start_tick", e.startTick},
              {"submitted", e.submitted},
              {"challenge", e.challengeDay.empty() ? json(nullptr) : json(e.challengeDay)}};
}

// The number of `text`, all digits; nothing when it is not one.
std::optional<int64_t> wholeNumber(const std::string& text) {
  int64_t n = 0;
  // Fifteen digits at most, far below the limit of int64_t, so a longer number is turned away
  // before it is parsed.
  if (text.empty() || text.size() > 15) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars() stops at the first character that is not a digit, so "12a" is caught by `end`; it
  // also reads a minus sign, so "-5" is caught by the last test.
  if (ec != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

std::string trimmed(std::string s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t from = 0;
  while (from < s.size() && blank(s[from])) ++from;
  // For a string of blanks the loops leave it empty, and substr(0) gives "".
  return s.substr(from);
}

// The library listens with a backlog of 5 connections: a burst of clients
// beyond it is dropped by the system. Once bound, the socket listens again
// with the system's largest.
class BoardServer : public httplib::Server {
 public:
  // svr_sock_ is a protected member of the library's server, hence the subclass. The call makes
  // sense only once the socket is bound.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace

// hardware_concurrency() may return 0 when the number of processors is not known, so at least one
// worker is asked for. The handlers set below capture `this` and use the members, so the server
// must not outlive them; server_ is declared after the pool and the limits and is therefore
// destroyed before them.
ScoreService::ScoreService(const ServiceOptions& options, ScoreStore& store)
    : options_(options),
      store_(store),
      pool_(options.workers != 0 ? options.workers
                                 : std::max(1u, std::thread::hardware_concurrency()),
            options.limits),
      submits_(options.submitCount, options.submitSeconds),
      reads_(options.readCount, options.readSeconds),
      server_(std::make_unique<BoardServer>()) {
  // A submission holds its connection's thread until its proof is there, so there are more threads
  // than workers, and reads get through while replays run. By default 8 workers give 64
  // connections and 32 workers give 128.
  const unsigned connections =
      options_.connections != 0 ? options_.connections : std::max(64u, 4 * pool_.workers());
  // The library owns the pool made here and deletes it when it stops listening.
  server_->new_task_queue = [connections] { return new httplib::ThreadPool(connections); };
  server_->set_payload_max_length(maxBodyBytes(options_.limits));
  server_->set_read_timeout(options_.ioTimeoutSeconds, 0);
  server_->set_write_timeout(options_.ioTimeoutSeconds, 0);
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_timeout(2);
  // A connection kept open holds its thread: a few requests each, so that
  // the connections waiting for a thread get one soon.
  server_->set_keep_alive_max_count(20);
  if (!options_.siteDir.empty()) server_->set_mount_point("/play", options_.siteDir);

  // The two results read the other way round from screen(): Unhandled sends the request on to the
  // routes, Handled sends `res` as it stands. This runs before the files under /play are looked up
  // too, so they count against the client's reads.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return screen(req, res) ? httplib::Server::HandlerResponse::Unhandled
                            : httplib::Server::HandlerResponse::Handled;
  });
  server_->Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
    // The body is read within its size and its time, however slowly it
    // comes (each read on its own is bounded by the I/O timeout).
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options_.requestSeconds);
    std::string body;
    bool tooLarge = false, tooSlow = false;
    const bool whole = read([&](const char* data, size_t length) {
      // Both tests come before the append, so `body` never grows past the limit, even when no
      // length was announced.
      tooLarge = body.size() + length > maxBodyBytes(options_.limits);
      // The deadline is looked at when a piece arrives. A client that falls silent is ended by the
      // read timeout instead, so with the defaults a body may take the 10 s and one more wait of
      // up to 5 s.
      tooSlow = std::chrono::steady_clock::now() > deadline;
      if (tooLarge || tooSlow) return false;
      body.append(data, length);
      return true;
    });
    // The particular reasons come before `whole`, because returning false from the receiver makes
    // the read fail as well, and the answer would be a vague 400. The status is already 413 when
    // the library itself found the announced length too large.
    if (tooLarge || res.status == 413) return refuse(res, 413, "the request is too large");
    if (tooSlow) {
      // The rest of the body may still be on its way, so the connection is not fit for another
      // request.
      res.set_header("Connection", "close");
      return refuse(
          res, 408,
          "the request took longer than " + std::to_string(options_.requestSeconds) + " s to send");
    }
    if (!whole) return refuse(res, 400, "the request's body cannot be read");
    submit(req, res, body);
  });
  server_->Get("/api/scores", [this](const auto& req, auto& res) { scores(req, res); });
  server_->Get("/api/challenge", [this](const auto& req, auto& res) { challenge(req, res); });
  // The pattern takes any text as the id, so that runFile() can answer 400 for one that is not a
  // number, instead of the library's 404.
  server_->Get(R"(/api/runs/([^/]+))", [this](const auto& req, auto& res) { runFile(req, res); });
  server_->Get("/", [this](const auto& req, auto& res) { board(req, res); });
  // Answers a browser's preflight request. The headers that matter to it were already set by
  // screen().
  server_->Options(R"(/api/.*)", [](const auto&, auto& res) { res.status = 204; });
  // What the library answers by itself (no such path, a body too large, a
  // request it cannot read) is a JSON error too.
  server_->set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error statuses set by the routes too. A body means that
        // refuse() has already given its reason, which must not be replaced.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* why = res.status == 404   ? "nothing here"
                          : res.status == 413 ? "the request is too large"
                          : res.status == 405 ? "not a method of this path"
                                              : "the request cannot be read";
        refuse(res, res.status, why);
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string why = "the board failed";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          // The details go to the log and the client gets a general message. Errors of the
          // database arrive here, and so do exceptions from a replay, thrown again by the future's
          // get() in submit().
          std::fprintf(stderr, "voidskimmer-scores: %s\n", e.what());
        } catch (...) {
        }
        refuse(res, 500, why);
      });
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the complete
// type to delete it.
ScoreService::~ScoreService() = default;

bool ScoreService::bind(std::string& error) {
  // With port 0 the system picks a free port, which port() then reports. Both branches leave -1 on
  // failure.
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
  } else {
    port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
            std::strerror(errno);
    return false;
  }
  // The cast holds because the constructor makes a BoardServer; it must change if that does.
  static_cast<BoardServer&>(*server_).widenBacklog();
  return true;
}

void ScoreService::serve() {
  server_->listen_after_bind();
}

void ScoreService::stop() {
  server_->stop();
}

std::string ScoreService::clientAddress(const httplib::Request& req) const {
  if (options_.behindProxy && req.has_header("X-Forwarded-For")) {
    // The proxy adds the address it took the request from at the end; what
    // comes before it is the client's own word.
    const std::string chain = req.get_header_value("X-Forwarded-For");
    const size_t comma = chain.rfind(',');
    // For "a, b" this gives "b"; a header with no comma is taken whole.
    std::string last = trimmed(comma == std::string::npos ? chain : chain.substr(comma + 1));
    // An empty or overlong value falls back to the address of the connection, which behind a proxy
    // is the proxy's own, so such requests share one allowance.
    if (!last.empty() && last.size() <= 64) return last;
  }
  return req.remote_addr;
}

// Before any route: the origin, then the client's rate. False when `res` is
// the answer.
bool ScoreService::screen(const httplib::Request& req, httplib::Response& res) {
  // A request without an Origin header, as command-line tools send, is judged by its rate alone.
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    const std::string host = req.get_header_value("Host");
    // The Host header names no scheme, so both http and https count as the board's own origin.
    const bool own = !host.empty() && (origin == "http://" + host || origin == "https://" + host);
    const bool listed = std::find(options_.allowedOrigins.begin(), options_.allowedOrigins.end(),
                                  origin) != options_.allowedOrigins.end();
    if (!own && !listed) {
      refuse(res, 403, "requests from " + origin.substr(0, 100) + " are not allowed");
      return false;
    }
    if (listed) {
      // The header can name just one origin, so the request's own is sent back, and Vary keeps a
      // cache from giving the answer to another. It is set before the rate is judged, so a page of
      // a listed origin can read the 429 as well.
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
      if (req.method == "OPTIONS") {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
      }
    }
  }
  const bool submission = req.method == "POST";
  double retryAfter = 0;
  // Submissions and other requests draw on separate allowances: reading the board does not use up
  // a player's submissions. A preflight counts as a read.
  if (!(submission ? submits_ : reads_).take(clientAddress(req), retryAfter)) {
    // Rounded up, since Retry-After takes whole seconds: a wait of 0.2 s is sent as 1, where
    // cutting it off would send 0.
    res.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(retryAfter))));
    refuse(res, 429,
           std::string("too many ") + (submission ? "submissions" : "requests") +
               " from this address: try again in " +
               std::to_string(static_cast<long>(std::ceil(retryAfter))) + " s");
    return false;
  }
  return true;
}

void ScoreService::submit(const httplib::Request&, httplib::Response& res,
                          const std::string& text) {
  // With false as the last argument a syntax error gives a discarded value instead of an
  // exception, so malformed input is a 400 and not a 500.
  const json body = json::parse(text, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    return refuse(res, 400, "the body is not a JSON object");
  }
  const auto name = body.find("name");
  const auto run = body.find("run");
  if (name == body.end() || !name->is_string()) return refuse(res, 400, "no \"name\" string");
  if (run == body.end() || !run->is_string()) return refuse(res, 400, "no \"run\" string");
  // A reference into `body`, which lives until the end of this method; prove() below takes a copy
  // of its own for the worker.
  const std::string& runText = run->get_ref<const std::string&>();
  // The body's limit is about twice the run's, to leave room for escapes, so a body that passed
  // can still hold too large a run.
  if (runText.size() > options_.limits.maxRunBytes) {
    return refuse(
        res, 413,
        "the run is larger than " + std::to_string(options_.limits.maxRunBytes) + " bytes");
  }
  const std::string& player = name->get_ref<const std::string&>();
  if (const std::string why = nameRefusal(player); !why.empty()) return refuse(res, 400, why);
  // Today is taken once, as the submission arrives: a run sent just before
  // midnight is on that day's board.
  const std::string day = today();
  const int64_t dayTick = challengeStartTick(day);
  const auto wanted = body.find("challenge");
  // A null "challenge" means the same as none: the main board, and the day's board if the start
  // tick happens to fit.
  const bool forChallenge = wanted != body.end() && !wanted->is_null();
  if (forChallenge) {
    if (!wanted->is_string() || !calendarDay(wanted->get_ref<const std::string&>())) {
      return refuse(res, 400, "\"challenge\" wants a day, YYYY-MM-DD");
    }
    if (*wanted != day) {
      return refuse(res, 422,
                    "the challenge of " + wanted->get<std::string>() +
                        " is not today's: today (UTC) is " + day);
    }
    // The start tick is read without a replay: a run for another tick goes
    // to the main board, not here.
    const std::optional<int64_t> start = runStartTick(runText);
    // An absent start is unequal to any tick, so a run without a start-tick line is refused here
    // too, before it takes a worker's time.
    if (start != dayTick) {
      return refuse(res, 422,
                    "the run starts in tick " + (start ? std::to_string(*start) : "(none)") +
                        ", today's challenge in tick " + std::to_string(dayTick) +
                        ": it may enter the main board, without \"challenge\"");
    }
  }

  // Blocks this connection's thread until a worker has replayed the run, including the time it
  // waits in the queue.
  const RunProof proof = pool_.prove(runText).get();
  if (!proof.verified) return refuse(res, 422, proof.refusal);
  // Score, ending and ticks come from the replay. The day is given to any verified run that starts
  // in today's tick, whether it asked for the challenge or not; others get an empty day.
  const ScoreStore::Added added = store_.add(
      {player, proof.outcome.score, proof.outcome.ended, proof.outcome.ticks, proof.startTick,
       proof.gameDigest, runText, proof.startTick == dayTick ? day : std::string()});
  // For a duplicate this is the entry already on the board, with the name and time of its first
  // submission, not those just sent.
  json out = entryJson(added.entry);
  out["rank"] = added.rank;
  if (added.challengeRank != 0) out["challenge_rank"] = added.challengeRank;
  out["duplicate"] = added.duplicate;
  answer(res, added.duplicate ? 200 : 201, out);
}

void ScoreService::scores(const httplib::Request& req, httplib::Response& res) {
  int64_t limit = options_.boardDefault;
  if (req.has_param("limit")) {
    const auto n = wholeNumber(req.get_param_value("limit"));
    if (!n || *n < 1) return refuse(res, 400, "limit wants a whole number from 1");
    // A limit above the maximum is lowered, not refused: with the defaults, 1000 gives 500 entries
    // and no limit gives 50.
    limit = std::min<int64_t>(*n, options_.boardMax);
  }
  const auto day = dayParameter(req, res, "challenge", false);
  // Nothing means that dayParameter() has already written the refusal. An empty day is a valid
  // result and selects the whole board.
  if (!day) return;
  json out = json::array();
  for (const Entry& e : store_.best(limit, *day)) out.push_back(entryJson(e));
  answer(res, 200, out);
}

std::string ScoreService::today() const {
  return options_.today.empty() ? todayInUtc() : options_.today;
}

// Has three results: a day, an empty string when the parameter is absent and today is not wanted
// for it, and nothing after a 400 has been written to `res`. On nothing the caller must return
// without touching `res`.
std::optional<std::string> ScoreService::dayParameter(const httplib::Request& req,
                                                      httplib::Response& res, const char* name,
                                                      bool todayWhenAbsent) {
  if (!req.has_param(name)) return todayWhenAbsent ? today() : std::string();
  std::optional<std::string> day = calendarDay(req.get_param_value(name));
  if (!day) refuse(res, 400, std::string(name) + " wants a day, YYYY-MM-DD");
  return day;
}

void ScoreService::challenge(const httplib::Request& req, httplib::Response& res) {
  const auto day = dayParameter(req, res, "day", true);
  if (!day) return;
  const int64_t tick = challengeStartTick(*day);
  // "ends" is the midnight in UTC that opens the following day. The two links carry the day
  // itself, so they still lead to it once it is past.
  answer(res, 200,
         json{{"day", *day},
              {"today", *day == today()},
              {"start_tick", tick},
              {"clock", clockTextOfTick(tick)},
              {"ends", dayAfter(*day) + "T00:00:00Z"},
              {"scores", "/api/scores?challenge=" + *day},
              {"board", "/?challenge=" + *day}});
}

void ScoreService::runFile(const httplib::Request& req, httplib::Response& res) {
  // matches[1] is the part of the path in the route's parentheses.
  const auto id = wholeNumber(req.matches[1]);
  if (!id) return refuse(res, 400, "a run's id is a whole number");
  const std::optional<std::string> text = store_.runText(*id);
  if (!text) return refuse(res, 404, "no run " + std::to_string(*id) + " on the board");
  res.set_content(*text, "text/plain; charset=utf-8");
  // The file name is made from the parsed number, not from the path's text: an id given as 007 is
  // named voidskimmer-7.run.
  res.set_header("Content-Disposition",
                 "inline; filename=\"voidskimmer-" + std::to_string(*id) + ".run\"");
}

void ScoreService::board(const httplib::Request& req, httplib::Response& res) {
  const auto day = dayParameter(req, res, "challenge", false);
  if (!day) return;
  std::vector<BoardEntry> entries;
  for (Entry& e : store_.best(options_.boardDefault, *day)) {
    // The store's lock is free between best() and this call, so an entry may be removed meanwhile;
    // it is then shown with an empty run text. The id is used here before the entry is moved in
    // the next line.
    std::string text = store_.runText(e.id).value_or("");
    entries.push_back({std::move(e), std::move(text)});
  }
  const std::string now = today();
  // With no day asked for, `of` carries an empty day but the start tick of today's challenge.
  BoardPageOf of{*day, now, challengeStartTick(day->empty() ? now : *day)};
  res.set_content(boardPage(entries, options_.pageUrl, of), "text/html; charset=utf-8");
  // The browser loads nothing but the page's inline styles: a script, image or outside style sheet
  // added to the page would stay blocked until this changes.
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
}

}  // namespace vs::service
