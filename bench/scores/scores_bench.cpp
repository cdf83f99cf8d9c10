// voidskimmer-scores-bench: the score board's figures, each against a floor
// measured in the same run.
//
// 1. Verified runs per second on N workers, against N times the plain
//    replay tool's runs per second over the same runs (target: at least 0.8).
// 2. 10,000 submissions from 50 concurrent clients on loopback, the rate
//    limit raised: nothing lost, every answer correct; the latency's p50 and
//    p99 and the service's peak resident size.
//
//   voidskimmer-scores-bench [WORKERS] [SUBMISSIONS]   ("" for the default workers)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/recorded_run.h"
#include "support/scratch_folder.h"

namespace {

using namespace vs::testing;
using Clock = std::chrono::steady_clock;
// Bounds each call of submitAll, not the whole program: once it has passed, no thread sends
// another submission.
constexpr auto kTimeLimit = std::chrono::minutes(5);

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Runs the service as a child process in `dir`, on a port the system picks (it listens on port 0),
// which is then read from what the child prints.
class Service {
 public:
  Service(const std::filesystem::path& dir, unsigned workers) {
    // Must come before the child starts. Both measurements use the same folder, and part 2 submits
    // the runs of part 1 again: left in the database, they would be answered as duplicates where
    // part 2 counts on one 201 for each game.
    std::filesystem::remove(dir / "board.sqlite");
    child_ = std::make_unique<Child>(
        std::vector<std::string>{VS_SCORES, "--db", "board.sqlite", "--listen", "127.0.0.1:0",
                                 "--workers", std::to_string(workers), "--submit-rate", "1000000/1",
                                 "--read-rate", "1000000/1"},
        dir);
    const std::string mark = "http://127.0.0.1:";
    // Looks up to 1000 times, 10 ms apart, so for about 10 seconds. If the child ends or prints no
    // address by then, port_ stays 0.
    for (int i = 0; i < 1000 && child_->running() && port_ == 0; ++i) {
      const std::string out = child_->out();
      if (const size_t at = out.find(mark); at != std::string::npos) {
        port_ = std::stoi(out.substr(at + mark.size()));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  int port() const { return port_; }
  // The Exit returned carries the peak resident size that part 2 prints.
  Exit stop() { return child_->stop(SIGTERM, std::chrono::seconds(60)); }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

// The defaults stand for a submission that was never sent or got no reply: status -1 and id -1
// match no valid answer, so main counts it as wrong without a separate check.
struct Answer {
  int status = -1;
  int64_t id = -1;
  bool duplicate = false;
  double seconds = 0;
  std::string error;
};

// Sends `runs[order[i]]` for each i from `clients` threads at once.
std::vector<Answer> submitAll(int port, const std::vector<std::string>& runs,
                              const std::vector<size_t>& order, unsigned clients) {
  std::vector<Answer> answers(order.size());
  // Hands each index to exactly one thread. With `answers` sized beforehand, every thread writes
  // only to its own elements and no lock is needed.
  std::atomic<size_t> next{0};
  const Clock::time_point deadline = Clock::now() + kTimeLimit;
  std::vector<std::thread> threads;
  for (unsigned c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      // One client a thread, its connection kept open between submissions, so `clients` is also
      // the number of connections in use at once.
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(60, 0);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      // The index is taken before the deadline is looked at. A request already under way is waited
      // for, so the call can end somewhat after the limit.
      for (size_t i; (i = next++) < order.size() && Clock::now() < deadline;) {
        // Built before the clock is read, so that encoding the JSON is not counted in the latency.
        const std::string body = nlohmann::json{{"name", "bench"}, {"run", runs[order[i]]}}.dump();
        const Clock::time_point sent = Clock::now();
        auto r = client.Post("/api/runs", body, "application/json");
        Answer& a = answers[i];
        a.seconds = secondsSince(sent);
        if (!r) {
          a.error = httplib::to_string(r.error());
          continue;
        }
        a.status = r->status;
        // With exceptions off, a body that is not JSON gives a discarded value, which is no
        // object; its first 200 characters then become the error.
        const auto j = nlohmann::json::parse(r->body, nullptr, false);
        if (j.is_object() && j.contains("id")) {
          a.id = j["id"].get<int64_t>();
          a.duplicate = j.value("duplicate", false);
        } else {
          a.error = r->body.substr(0, 200);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  return answers;
}

// The plain replay tool over each run, one after the other: runs a second.
double replayToolRate(const std::filesystem::path& dir, const std::vector<std::string>& runs) {
  // The files are written before the clock starts. The time measured does include starting a
  // process for each run.
  for (size_t i = 0; i < runs.size(); ++i) {
    writeWholeFile(dir / ("run" + std::to_string(i) + ".run"), runs[i]);
  }
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < runs.size(); ++i) {
    const Exit e = runChild({VS_REPLAY, "--keys", "run" + std::to_string(i) + ".run"}, dir,
                            std::chrono::seconds(60));
    if (e.status != 0) {
      std::fprintf(stderr, "the replay tool did not verify run %zu: %s\n", i, e.describe().c_str());
      return 0;
    }
  }
  return static_cast<double>(runs.size()) / secondsSince(start);
}

// Takes a copy, so sorting leaves the caller's order alone. For 10,000 values, p = 0.5 reads
// v[5000]; the min keeps p = 1 inside the vector.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

// The exit status tells whether every answer was right. A missed speed target is printed but does
// not change it.
int main(int argc, char** argv) {
  // Half the processors by default: the machine's own load takes some.
  const unsigned workers =
      argc > 1 && argv[1][0] != '\0'
          ? static_cast<unsigned>(std::stoul(argv[1]))
          : std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
  const size_t submissions = argc > 2 ? std::stoul(argv[2]) : 10000;
  ScratchFolder folder("scores-bench");
  if (!copyTitlePicture(folder.path())) {
    std::fprintf(stderr, "no title picture\n");
    return 1;
  }
  const int distinct = 500;
  std::printf("Voidskimmer score board\n  recording %d runs of a cleared level ...\n", distinct);
  std::fflush(stdout);
  const std::vector<std::string> runs = variousClearedRuns(folder.path(), distinct);
  bool ok = true;

  // 1. Verified runs a second against the replay tool's.
  const std::vector<std::string> some(runs.begin(), runs.begin() + 200);
  // The tool finishes before the service starts, so the two do not compete for the processors, and
  // both get the same 200 runs.
  const double toolRate = replayToolRate(folder.path(), some);
  {
    Service service(folder.path(), workers);
    std::vector<size_t> order(some.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const Clock::time_point start = Clock::now();
    const auto answers = submitAll(service.port(), some, order, 2 * workers);
    const double rate = static_cast<double>(order.size()) / secondsSince(start);
    service.stop();
    // Only 201 counts here: each run is sent once, so a 200, the answer to a duplicate, would be
    // wrong.
    const size_t accepted = static_cast<size_t>(std::count_if(
        answers.begin(), answers.end(), [](const Answer& a) { return a.status == 201; }));
    // For example, 4 workers at 170 runs/s against a tool at 50 runs/s give 170 / 200 = 0.85,
    // which meets the target. A failed tool run gives 0, hence a miss.
    const double ratio = toolRate > 0 ? rate / (workers * toolRate) : 0;
    std::printf("  replay tool, one run after another     %8.1f runs/s (the floor)\n", toolRate);
    std::printf("  service, %2u workers, %2u clients        %8.1f verified runs/s (%zu of %zu)\n",
                workers, 2 * workers, rate, accepted, order.size());
    std::printf("  against %u x the floor                  %8.2f; target 0.8: %s\n", workers, ratio,
                ratio >= 0.8 && accepted == order.size() ? "met" : "MISSED");
    ok = ok && accepted == order.size();
  }

  // 2. Many submissions from 50 clients: each game's first is its entry, the
  // others say it is a duplicate of that entry.
  {
    Service service(folder.path(), workers);
    std::vector<size_t> order(submissions);
    // Spreads the repeats of a game apart. 7919 shares no factor with 500, so with 500 runs the
    // order goes 0, 419, 338, ... and names each run once before any comes again; 10,000
    // submissions send each 20 times.
    for (size_t i = 0; i < submissions; ++i) order[i] = (i * 7919) % runs.size();
    const Clock::time_point start = Clock::now();
    const auto answers = submitAll(service.port(), runs, order, 50);
    const double seconds = secondsSince(start);
    httplib::Client client("127.0.0.1", service.port());
    // Asked before the service is stopped, and after `seconds` is taken so that it is not timed.
    auto board = client.Get("/api/scores?limit=500");
    const Exit e = service.stop();
    std::map<size_t, int64_t> idOf;
    std::map<size_t, int> firsts;
    size_t wrong = 0;
    std::vector<double> latencies;
    for (size_t i = 0; i < answers.size(); ++i) {
      const Answer& a = answers[i];
      latencies.push_back(a.seconds);
      // The status and the flag must agree: 201 with duplicate false, 200 with duplicate true.
      if ((a.status != 201 && a.status != 200) || a.id < 0 || a.duplicate != (a.status == 200)) {
        if (++wrong <= 5) {
          std::printf("  wrong: submission %zu answered %d (%s) after %.1f s\n", i, a.status,
                      a.error.c_str(), a.seconds);
        }
        continue;
      }
      // The first id seen for a game is kept and later answers must repeat it. Answers are walked
      // in order of submission, not of arrival, so the 201 may be at any of a game's places; hence
      // the count in `firsts`.
      const auto [it, fresh] = idOf.try_emplace(order[i], a.id);
      if (it->second != a.id) ++wrong;
      firsts[order[i]] += a.status == 201;
    }
    // Adds one for each game with no 201 or with several. A game without a single valid answer is
    // not in the map; the size of idOf shows that one.
    for (const auto& [game, n] : firsts) wrong += n != 1;
    // With fewer submissions than runs each names a different game, so 100 submissions should
    // leave 100 entries.
    const size_t games = std::min(submissions, runs.size());
    const size_t onBoard = board ? nlohmann::json::parse(board->body).size() : 0;
    const bool whole = wrong == 0 && idOf.size() == games && onBoard == games;
    std::printf("  %zu submissions of %zu games from 50 clients in %.1f s (%.0f a second)\n",
                answers.size(), games, seconds, static_cast<double>(answers.size()) / seconds);
    std::printf("  answers wrong or missing %zu; entries %zu of %zu games: %s\n", wrong, onBoard,
                games, whole ? "nothing lost" : "LOST OR WRONG");
    std::printf("  latency p50 %.1f ms, p99 %.1f ms; the service's peak resident size %.1f MB\n",
                1e3 * percentile(latencies, 0.5), 1e3 * percentile(latencies, 0.99),
                static_cast<double>(e.peakRssKb) / 1024);
    ok = ok && whole;
  }
  return ok ? 0 : 1;
}
