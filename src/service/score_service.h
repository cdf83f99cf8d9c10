// voidskimmer-scores' HTTP side: the API, the board's page and the game's
// site, over one ScoreStore and a pool of replay workers.
//
//   POST /api/runs         {"name": NAME, "run": RUN_FILE_TEXT}: the run replayed and,
//                          when it proves its score, entered (201; 200 with
//                          "duplicate": true for a game already there). A run
//                          that starts in today's challenge tick joins today's
//                          board too; with "challenge": DAY it must (422
//                          otherwise, before any replay), and DAY must be today
//   GET  /api/challenge[?day=DAY]  the day's challenge: its start tick
//   GET  /api/scores?limit=N[&challenge=DAY]   the best entries, best first:
//                          of the whole board, or of a day's challenge
//   GET  /api/runs/ID      an entry's run file as it was sent
//   GET  /[?challenge=DAY] the board (or a day's) as HTML, without script
//
// DAY is "YYYY-MM-DD", in UTC.
//   GET  /play/...         the game's site, when given one
//
// Every refusal is one JSON object {"error": WHY} with a status that says
// why: 400 malformed, 403 an origin not allowed, 404 nothing there, 408 too
// slow, 413 too large, 422 not verified, 429 too many.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/rate_limit.h"
#include "service/replay_pool.h"
#include "service/run_proof.h"
#include "service/score_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vs::service {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8080;                 // 0: any free port
  std::string siteDir;             // the game's site, served under /play/
  std::string pageUrl = "/play/";  // where the board's watch links open the page
  unsigned workers = 0;            // replay workers; 0: one for each processor
  unsigned connections = 0;        // connections served at once; 0: 4 for each worker, 64 at least
  ReplayLimits limits;
  double submitCount = 10, submitSeconds = 60;  // submissions per address
  double readCount = 600, readSeconds = 60;     // other requests per address
  bool behindProxy = false;  // the client's address is the last of X-Forwarded-For
  std::vector<std::string> allowedOrigins;
  int ioTimeoutSeconds = 5;  // for each read and write of a connection
  int requestSeconds = 10;   // for a submission's whole body
  int boardDefault = 50, boardMax = 500;
  // The day in UTC that the challenge takes for today, for tests; empty:
  // the real one.
  std::string today;
};

class ScoreService {
 public:
  ScoreService(const ServiceOptions& options, ScoreStore& store);
  ~ScoreService();

  // Binds the address; false with `error` when it cannot.
  bool bind(std::string& error);
  int port() const { return port_; }
  // Serves until stop(); the requests in progress are answered first.
  void serve();
  // Safe from any thread.
  void stop();

 private:
  void submit(const httplib::Request& req, httplib::Response& res, const std::string& body);
  void scores(const httplib::Request& req, httplib::Response& res);
  void runFile(const httplib::Request& req, httplib::Response& res);
  void challenge(const httplib::Request& req, httplib::Response& res);
  // The day a request's parameter `name` names, else today; nothing (with
  // `res` the answer) when it names none.
  std::optional<std::string> dayParameter(const httplib::Request& req, httplib::Response& res,
                                          const char* name, bool todayWhenAbsent);
  std::string today() const;
  void board(const httplib::Request& req, httplib::Response& res);
  bool screen(const httplib::Request& req, httplib::Response& res);
  std::string clientAddress(const httplib::Request& req) const;

  ServiceOptions options_;
  ScoreStore& store_;
  ReplayPool pool_;
  RateLimit submits_, reads_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
};

}  // namespace vs::service
