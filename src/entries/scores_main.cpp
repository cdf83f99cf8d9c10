// voidskimmer-scores: the score board service, and its operator's commands.
#include <pthread.h>
#include <unistd.h>

#include <soci/soci.h>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "machine/tick_time.h"
#include "runs/title_picture.h"
#include "sequences/sequences.h"
#include "service/daily_challenge.h"
#include "service/score_service.h"
#include "service/score_store.h"

namespace {

using namespace vs::service;

constexpr const char* kUsage =
    "usage: voidskimmer-scores --db FILE|postgresql://... [--listen HOST:PORT] [--site DIR]\n"
    "                          [--page URL]\n"
    "                          [--workers N] [--max-ticks N] [--max-cpu-seconds N]\n"
    "                          [--request-seconds N]\n"
    "                          [--submit-rate N/SECONDS] [--read-rate N/SECONDS]\n"
    "                          [--behind-proxy] [--allow-origin ORIGIN]...\n"
    "                          [--today YYYY-MM-DD]   (for tests: the challenge's day)\n"
    "       voidskimmer-scores --db FILE --list [N] [--challenge YYYY-MM-DD]\n"
    "       voidskimmer-scores --db FILE --remove ID\n";

constexpr int kStatusBadArguments = 2;

// What parse read from the command line. With neither `list` nor `remove` set, main runs the
// service.
struct Arguments {
  std::string database;
  ServiceOptions service;
  bool list = false;
  int64_t listCount = 100;
  std::string listDay;  // a day's challenge board, else the main one
  std::optional<int64_t> remove;
};

int refuse(const std::string& why) {
  std::fprintf(stderr, "voidskimmer-scores: %s\n%s", why.c_str(), kUsage);
  return kStatusBadArguments;
}

// Reads a whole decimal number of at least `least`, else gives nothing. from_chars takes no
// leading space or plus sign and reports overflow, and the test of `end` refuses anything left
// over: "12" gives 12, while "12x", "+5" and "" give nothing.
std::optional<int64_t> count(const std::string& text, int64_t least = 0) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < least) {
    return std::nullopt;
  }
  return n;
}

// "N/SECONDS", both above 0.
bool readRate(const std::string& text, double& n, double& seconds) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  // The split is at the first slash, so "5/60/2" fails on "60/2". The outputs are written only
  // once both parts have passed.
  const auto a = count(text.substr(0, slash), 1), b = count(text.substr(slash + 1), 1);
  if (!a || !b) return false;
  n = static_cast<double>(*a);
  seconds = static_cast<double>(*b);
  return true;
}

// "HOST:PORT", the host of an IPv6 address in brackets.
bool readListen(const std::string& text, std::string& host, int& port) {
  // The last colon parts off the port, which leaves an IPv6 address its own colons: "[::1]:8080"
  // gives "::1" and 8080.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // Port 0 passes, as count's least is 0 here; serve prints the port the service reports, not the
  // one asked for.
  const auto p = count(text.substr(colon + 1));
  if (!p || *p > 65535) return false;
  port = static_cast<int>(*p);
  return true;
}

// Fills `a` and returns nothing when the arguments are good, else the reason, for refuse to print.
// It stops at the first bad one with `a` partly filled, so `a` is for use only after success.
std::optional<std::string> parse(int argc, char** argv, Arguments& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves `i` onto it, so the loop does not read it again as an
    // option. Whatever stands there is taken, even with a leading dash: "--db --list" names a
    // database "--list".
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    auto bad = [&](const char* what) { return arg + " wants " + what; };
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      // Ends the program at once: arguments after --help are not read, but a bad one before it is
      // still refused.
      std::exit(0);
    } else if (arg == "--db") {
      if (!(v = value()) || v->empty()) return bad("a database");
      a.database = *v;
    } else if (arg == "--listen") {
      if (!(v = value()) || !readListen(*v, a.service.host, a.service.port)) {
        return bad("HOST:PORT");
      }
    } else if (arg == "--site") {
      if (!(v = value()) || v->empty()) return bad("a folder");
      a.service.siteDir = *v;
    } else if (arg == "--page") {
      if (!(v = value()) || v->empty()) return bad("a URL");
      a.service.pageUrl = *v;
    } else if (arg == "--workers") {
      std::optional<int64_t> n;
      // The order of the tests matters: each || stops at the first failure, so *v and *n are read
      // only once they are set. The upper bound also keeps the cast below from losing digits.
      if (!(v = value()) || !(n = count(*v, 1)) || *n > 256) return bad("a count from 1 to 256");
      a.service.workers = static_cast<unsigned>(*n);
    } else if (arg == "--max-ticks") {
      std::optional<int64_t> n;
      if (!(v = value()) || !(n = count(*v, 1))) return bad("a count of ticks");
      a.service.limits.maxTicks = *n;
    } else if (arg == "--max-cpu-seconds") {
      std::optional<int64_t> n;
      if (!(v = value()) || !(n = count(*v, 1)) || *n > 3600) return bad("seconds, 1 to 3600");
      a.service.limits.maxCpuSeconds = static_cast<double>(*n);
    } else if (arg == "--request-seconds") {
      std::optional<int64_t> n;
      if (!(v = value()) || !(n = count(*v, 1)) || *n > 600) return bad("seconds, 1 to 600");
      a.service.requestSeconds = static_cast<int>(*n);
    } else if (arg == "--submit-rate") {
      if (!(v = value()) || !readRate(*v, a.service.submitCount, a.service.submitSeconds)) {
        return bad("N/SECONDS");
      }
    } else if (arg == "--read-rate") {
      if (!(v = value()) || !readRate(*v, a.service.readCount, a.service.readSeconds)) {
        return bad("N/SECONDS");
      }
    } else if (arg == "--behind-proxy") {
      a.service.behindProxy = true;
    } else if (arg == "--allow-origin") {
      if (!(v = value()) || v->empty()) return bad("an origin (https://example.org)");
      a.service.allowedOrigins.push_back(*v);
    } else if (arg == "--today") {
      // calendarDay both tests the text and gives the day that is kept.
      if (!(v = value()) || !calendarDay(*v)) return bad("a day, YYYY-MM-DD");
      a.service.today = *calendarDay(*v);
    } else if (arg == "--challenge") {
      if (!(v = value()) || !calendarDay(*v)) return bad("a day, YYYY-MM-DD");
      a.listDay = *calendarDay(*v);
    } else if (arg == "--list") {
      a.list = true;
      // The count may be left out, so the next argument is taken only when it has no leading dash:
      // "--list --challenge DAY" keeps the 100 entries, while "--list abc" is refused.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        std::optional<int64_t> n;
        if (!(n = count(argv[++i], 1))) return std::string("--list wants a count of entries");
        a.listCount = *n;
      }
    } else if (arg == "--remove") {
      std::optional<int64_t> n;
      if (!(v = value()) || !(n = count(*v, 1))) return bad("an entry's id");
      a.remove = *n;
    } else {
      return "unknown argument '" + arg.substr(0, 100) + "'";
    }
  }
  // Rules between options wait until the whole line is read, since options may come in any order.
  if (a.database.empty()) return std::string("--db names the board's database");
  if (a.list && a.remove) return std::string("--list and --remove go one at a time");
  if (!a.listDay.empty() && !a.list) return std::string("--challenge goes with --list");
  return std::nullopt;
}

int listBoard(ScoreStore& store, int64_t n, const std::string& day) {
  const auto entries = store.best(n, day);
  if (entries.empty()) {
    std::printf("The board is empty.\n");
    return 0;
  }
  std::printf("%5s %6s  %-9s %8s %7s  %-20s  %s\n", "rank", "score", "ending", "length", "id",
              "submitted", "name");
  // The rank is the place in the store's order, counted from 1, so entries with equal scores still
  // get different ranks.
  int64_t rank = 0;
  for (const Entry& e : entries) {
    std::printf("%5lld %6d  %-9s %8s %7lld  %-20s  %s\n", static_cast<long long>(++rank), e.score,
                e.ending.c_str(), vs::ticksAsTime(e.ticks).c_str(), static_cast<long long>(e.id),
                e.submitted.c_str(), e.name.c_str());
  }
  return 0;
}

// Runs the service until it is stopped, then closes the store. Returns 1 when the address cannot
// be bound, else 0.
int serve(ScoreStore& store, const ServiceOptions& options) {
  // A client gone in the middle of an answer is an error of that write, not
  // the end of the service.
  std::signal(SIGPIPE, SIG_IGN);
  // The stop signals are taken by one thread of their own; every other
  // thread, made after this, leaves them to it.
  sigset_t stops;
  sigemptyset(&stops);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&stops, s);
  // A new thread inherits its maker's mask, so this must come before the service and the signal
  // thread are made. A blocked signal stays pending until sigwait takes it, so one that comes
  // during the start is not lost.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Written by the signal thread and read only after its join, so it needs no lock. It stays 0
  // when no stop signal was taken.
  int stopSignal = 0;
  {
    ScoreService service(options, store);
    std::string error;
    // Binding comes before the signal thread starts, so this return leaves no thread unjoined;
    // destroying a joinable std::thread would end the program.
    if (!service.bind(error)) {
      std::fprintf(stderr, "voidskimmer-scores: %s\n", error.c_str());
      return 1;
    }
    std::thread signals([&] {
      int s = 0;
      sigwait(&stops, &s);
      // SIGUSR1 is the wake-up sent below, so it is not noted as a stop signal. Sent from outside,
      // it stops the service too, but without the closing line.
      if (s != SIGUSR1) stopSignal = s;
      service.stop();
    });
    std::printf("voidskimmer-scores: the board is on http://%s:%d/\n", options.host.c_str(),
                service.port());
    // Output to a pipe or a file is held in a buffer, so without this a program waiting for the
    // address would not see it while the service runs.
    std::fflush(stdout);
    service.serve();  // until stopped; the requests in progress are answered
    // Should serve return with no signal taken, the thread would still be in sigwait and the join
    // would never end; this wakes it. The handle stays valid until the join, even if the thread
    // has finished.
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
  }  // the replay workers end here
  // The service works on this store by reference, so the store closes only after the block above
  // has destroyed the service.
  store.close();
  if (stopSignal != 0) {
    // sigabbrev_np gives the name without its prefix, "TERM" for SIGTERM, and null for a number it
    // does not know.
    std::fprintf(stderr, "voidskimmer-scores: stopped by %s; the board is closed\n",
                 sigabbrev_np(stopSignal) ? (std::string("SIG") + sigabbrev_np(stopSignal)).c_str()
                                          : "a signal");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  if (const auto why = parse(argc, argv, a)) return refuse(*why);
  try {
    // Opened inside the try, so a database error here or in a command below becomes one line and
    // status 1.
    ScoreStore store(a.database);
    // Listing and removing return before the title picture is checked, so they work where it is
    // not installed.
    if (a.list) return listBoard(store, a.listCount, a.listDay);
    if (a.remove) {
      // An id that is not on the board gives status 1, so a script can tell it from a removal.
      if (!store.remove(*a.remove)) {
        std::fprintf(stderr, "voidskimmer-scores: no entry %lld on the board\n",
                     static_cast<long long>(*a.remove));
        return 1;
      }
      std::printf("Removed entry %lld.\n", static_cast<long long>(*a.remove));
      return 0;
    }
    // Runs prove their checks only with the title picture they were played
    // with: the game's own, found where the runner finds it.
    if (a.service.limits.picture.path.empty()) {
      std::fprintf(stderr,
                   "voidskimmer-scores: cannot find the title picture %s (%s); runs are "
                   "replayed with it\n",
                   vs::kTitlePictureFile, vs::placesLookedIn(a.service.limits.picture).c_str());
      return 1;
    }
    return serve(store, a.service);
  } catch (const soci::soci_error& e) {
    std::fprintf(stderr, "voidskimmer-scores: the database %s: %s\n", a.database.c_str(), e.what());
    return 1;
  }
}
