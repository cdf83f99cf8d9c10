// The board's safety: the rate limit and the forwarded address, origins,
// the page's escaping and its watch links, the operator's commands, and
// stopping: SIGTERM answers what is in progress, SIGKILL loses no accepted
// run.
#include <signal.h>

#include <zlib.h>
#include <csignal>

#include <atomic>
#include <mutex>
#include <set>

#include "service/board_page.h"
#include "service/rate_limit.h"
#include "service/service_fixture.h"

namespace vs::testing {
namespace {

// The run file of a watch link's fragment: base64url, then raw inflate.
std::string inflatedFragment(const std::string& fragment) {
  // A character's position is its value; the URL-safe alphabet has '-' at 62 and '_' at 63 in
  // place of '+' and '/'.
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string bytes;
  unsigned bits = 0, value = 0;
  for (const char c : fragment) {
    const size_t digit = kDigits.find(c);
    if (digit == std::string::npos) return "(not base64url: " + std::string(1, c) + ")";
    // Each character adds six bits and a byte leaves once eight are waiting. For "TW", 19 and 22
    // make 19 << 6 | 22 = 1238 with 12 bits; 1238 >> 4 is 77, 'M', and four bits wait for the next
    // character. Bits already written stay above them in `value` until they shift out, and the
    // 0xFF mask keeps them out of later bytes.
    value = value << 6 | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(value >> bits & 0xFF);
    }
  }
  z_stream z{};
  // Negative window bits mean raw deflate data, with no zlib header or checksum, and a window of
  // 2^15 bytes.
  inflateInit2(&z, -15);
  // Z_FINISH wants all the output in one call, so this buffer is also the limit: a run over 1 MiB
  // would come back as "(does not inflate)".
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "(does not inflate)";
}

TEST(RateLimit, GivesRequestsBackEvenlyAndForgetsQuietAddresses) {
  service::RateLimit limit(3, 60);  // one back every 20 s
  // Each call is handed its time as an offset from t0, so the test covers minutes without
  // sleeping.
  const auto t0 = service::RateLimit::Clock::now();
  double retry = 0;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.take("a", retry, t0)) << i;
  EXPECT_FALSE(limit.take("a", retry, t0));
  // Nothing is left at t0, so the wait is one whole interval, 60 / 3 = 20 s.
  EXPECT_NEAR(retry, 20, 0.01);
  EXPECT_TRUE(limit.take("b", retry, t0)) << "another address has its own";
  // At 19 s only 19/20 of a request has come back, which is not enough. At 21 s there is 1.05, and
  // taking one leaves 0.05; at 22 s that has grown to just 0.1, so the next is refused. The
  // refusals themselves must cost nothing for these numbers to hold.
  EXPECT_FALSE(limit.take("a", retry, t0 + std::chrono::seconds(19)));
  EXPECT_TRUE(limit.take("a", retry, t0 + std::chrono::seconds(21)));
  EXPECT_FALSE(limit.take("a", retry, t0 + std::chrono::seconds(22)));
  EXPECT_EQ(limit.addresses(), 2u);
  // A minute and more of quiet gives every request back: the address is
  // forgotten.
  EXPECT_TRUE(limit.take("c", retry, t0 + std::chrono::seconds(200)));
  // By 200 s both "a" and "b" have their full three again, which is the same as never having been
  // seen, so only "c" is still counted.
  EXPECT_EQ(limit.addresses(), 1u);
}

TEST(BoardPage, EscapesEveryTextAndLinksEachRunToTheWatcher) {
  service::Entry e;
  e.id = 7;
  // The name holds all five characters that HTML escaping must replace: < > & ' and ".
  e.name = "<script>alert('x')</script> & \"co\"";
  e.score = 100;
  e.ending = "cleared";
  e.ticks = 762;
  const std::string run = "# voidskimmer run\n200 Enter\n";
  const std::string page = service::boardPage({{e, run}}, "/play/", {});
  // The page has no script of its own, so an opening script tag could only come from the name.
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;co&quot;"),
            std::string::npos)
      << page;
  const std::string href = "href=\"/play/#run=";
  const size_t at = page.find(href);
  ASSERT_NE(at, std::string::npos) << page;
  const size_t end = page.find('"', at + href.size());
  // The fragment lies between the end of `href` and the next quote; decoding it must give back the
  // run byte for byte, newlines included.
  EXPECT_EQ(inflatedFragment(page.substr(at + href.size(), end - at - href.size())), run);
  EXPECT_EQ(service::escapeHtml("a<b>&'\""), "a&lt;b&gt;&amp;&#39;&quot;");
}

TEST_F(ServiceTest, TheBoardPageNeedsNoScriptAndWatchesEachRun) {
  startService({"--page", "https://play.example/"});
  ASSERT_TRUE(post("Zoë", clearedRun()));
  auto page = client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
  // The name's ë passes through as UTF-8, which the charset in the Content-Type header makes
  // readable. 13760 is the score of the cleared run, which the operator's list shows too.
  EXPECT_NE(page->body.find("<td>Zoë</td><td class=\"n\">13760</td><td>cleared</td>"),
            std::string::npos)
      << page->body;
  const std::string href = "href=\"https://play.example/#run=";
  const size_t at = page->body.find(href);
  ASSERT_NE(at, std::string::npos) << page->body;
  const size_t end = page->body.find('"', at + href.size());
  EXPECT_EQ(inflatedFragment(page->body.substr(at + href.size(), end - at - href.size())),
            clearedRun());
}

TEST_F(ServiceTest, ServesTheSiteOnlyThroughItsMountWhenGivenOne) {
  fs::create_directories(dir_ / "site");
  writeFile("site/index.html", "the page");
  // This file lies next to the mounted folder, one ".." above it, so a path that climbs out of the
  // mount would find it.
  writeFile("secret.txt", "not to be served");
  startService({"--site", (dir_ / "site").string()});
  auto page = client().Get("/play/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "the page");
  // Climbs out of the mount, plain and percent-encoded, then files of the working folder asked for
  // directly, then a climb from under the API's own path.
  for (const char* path : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/secret.txt",
                           "/board.sqlite", "/api/runs/../../secret.txt"}) {
    auto r = client().Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_NE(r->status, 200) << path;
    EXPECT_EQ(r->body.find("not to be served"), std::string::npos) << path;
  }
}

TEST_F(ServiceTest, TheRateLimitHoldsForAnAddressAndTrustsAProxyOnlyWhenTold) {
  // Three an hour gives one back every 1200 s, so none returns while the test runs.
  startService({"--submit-rate", "3/3600"});
  const std::string& run = clearedRun();
  // Each request claims another forwarded address. If the header were believed, each would have
  // its own allowance and the fourth request below would pass too.
  for (int i = 0; i < 3; ++i) {
    auto r = post("pilot", run, {{"X-Forwarded-For", "10.0.0." + std::to_string(i)}});
    ASSERT_TRUE(r);
    // The same run is sent each time, so any 2xx will do: what counts here is that the limit did
    // not refuse it.
    EXPECT_LT(r->status, 300) << r->body;
  }
  // A forwarded header is the client's own word here.
  auto limited = post("pilot", run, {{"X-Forwarded-For", "10.0.0.99"}});
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429) << limited->body;
  EXPECT_NE(body(limited)["error"].get<std::string>().find("too many submissions"),
            std::string::npos);
  EXPECT_GT(std::stoi(limited->get_header_value("Retry-After")), 0);
  // Reading is limited apart.
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->status, 200);
  stopService();

  // Behind a proxy, the address is the last the proxy added.
  startService({"--submit-rate", "1/3600", "--behind-proxy"});
  for (const char* chain : {"10.0.0.1", "10.0.0.2", "6.6.6.6, 10.0.0.3"}) {
    auto r = post("pilot", run, {{"X-Forwarded-For", chain}});
    ASSERT_TRUE(r);
    EXPECT_LT(r->status, 300) << chain << r->body;
  }
  auto again = post("pilot", run, {{"X-Forwarded-For", "10.0.0.9, 10.0.0.2"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 429) << again->body;
}

// A body sent a byte at a time is cut off at the request's time.
TEST_F(ServiceTest, ASubmissionSentTooSlowlyIsCutOff) {
  // The service closes the connection on the client's next write.
  std::signal(SIGPIPE, SIG_IGN);
  startService({"--request-seconds", "1"});
  const std::string text = submission("pilot", clearedRun());
  size_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  auto r = client().Post(
      "/api/runs", text.size(),
      [&](size_t offset, size_t, httplib::DataSink& sink) {
        // Five bytes a second against a limit of one second: about five should go out before the
        // cut. The bound of 30 below stands for six seconds, which leaves room for a slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent = offset + 1;
        return sink.write(text.data() + offset, 1);
      },
      "application/json");
  const auto took = std::chrono::steady_clock::now() - start;
  // The connection may close before the client reads an answer, so no response is accepted as
  // well; if one arrives it must be 408.
  if (r) {
    EXPECT_EQ(r->status, 408) << r->body;
  }
  EXPECT_LT(sent, 30u) << "the service read on past its time";
  EXPECT_LT(took, std::chrono::seconds(10));
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->body, "[]");
}

TEST_F(ServiceTest, CrossOriginRequestsOnlyFromTheOriginsConfigured) {
  startService({"--allow-origin", "https://play.example"});
  auto listed = client().Get("/api/scores", {{"Origin", "https://play.example"}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(listed->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
  // A browser sends this OPTIONS request before it posts JSON to another origin, and goes on only
  // if the answer allows the method.
  auto preflight = client().Options(
      "/api/runs", {{"Origin", "https://play.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(preflight);
  EXPECT_EQ(preflight->status, 204);
  EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
            std::string::npos);
  // The service's own page is of its own origin.
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  auto same = client().Get("/api/scores", {{"Origin", own}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  EXPECT_FALSE(same->has_header("Access-Control-Allow-Origin"));
  // CORS headers alone only keep a browser's script from reading the answer; the post would still
  // be carried out. So a foreign origin must get 403, and the empty board below shows that nothing
  // was stored.
  auto other = post("pilot", clearedRun(), {{"Origin", "https://evil.example"}});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 403) << other->body;
  EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
  auto scores = client().Get("/api/scores");
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->body, "[]");
}

TEST_F(ServiceTest, TheOperatorListsAndRemovesEntries) {
  startService();
  auto r = post("pilot", clearedRun());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 201);
  // The id as text, since it goes into both a command line and a URL.
  const std::string id = body(r)["id"].dump();
  Exit list =
      runChild({VS_SCORES, "--db", "board.sqlite", "--list"}, dir_, std::chrono::seconds(30));
  EXPECT_EQ(list.status, 0) << list.describe();
  EXPECT_NE(list.out.find(" 13760  cleared"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("pilot"), std::string::npos) << list.out;
  // The command works on the database file while the service is running, and the service must
  // notice: its next answer for this id is 404.
  Exit removed =
      runChild({VS_SCORES, "--db", "board.sqlite", "--remove", id}, dir_, std::chrono::seconds(30));
  EXPECT_EQ(removed.status, 0) << removed.describe();
  auto gone = client().Get("/api/runs/" + id);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  // The exit status tells the cases apart: 1 when the entry does not exist, 2 when the argument is
  // no id at all.
  Exit again =
      runChild({VS_SCORES, "--db", "board.sqlite", "--remove", id}, dir_, std::chrono::seconds(30));
  EXPECT_EQ(again.status, 1) << again.describe();
  EXPECT_NE(again.err.find("no entry " + id), std::string::npos) << again.err;
  Exit bad = runChild({VS_SCORES, "--db", "board.sqlite", "--remove", "x"}, dir_,
                      std::chrono::seconds(30));
  EXPECT_EQ(bad.status, 2) << bad.describe();
  // Serving needs the title picture the runs were played with: a copy of the
  // service with none beside it, started where there is none, names where
  // it looked.
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "alone" / "bin");
  fs::copy_file(VS_SCORES, dir_ / "alone" / "bin" / "voidskimmer-scores");
  Exit noPicture = runChild({(dir_ / "alone" / "bin" / "voidskimmer-scores").string(), "--db",
                             "board.sqlite", "--listen", "127.0.0.1:0"},
                            dir_ / "empty", std::chrono::seconds(30));
  EXPECT_EQ(noPicture.status, 1) << noPicture.describe();
  EXPECT_NE(noPicture.err.find("cannot find the title picture vskim.vsk (looked in "),
            std::string::npos)
      << noPicture.err;
}

// SIGTERM while runs are replayed: each run taken is answered, then the
// service ends with status 0 and its board whole.
TEST_F(ServiceTest, SigtermAnswersTheRunsInProgress) {
  withTitlePicture();
  const auto runs = variousClearedRuns(dir_, 16);
  // A single worker makes the 16 runs queue, so that some are still waiting at the signal. The
  // raised rate keeps the limit out of it, as all come from one address.
  startService({"--workers", "1", "--submit-rate", "100/60"});
  using Clock = std::chrono::steady_clock;
  // Both vectors have their full size before the threads start and each thread writes only its own
  // index, so no lock is needed; they are read after the joins.
  std::vector<int> statuses(runs.size(), 0);
  std::vector<Clock::time_point> answered(runs.size());
  std::vector<std::thread> clients;
  for (size_t i = 0; i < runs.size(); ++i) {
    clients.emplace_back([&, i] {
      auto r = post("pilot", runs[i]);
      statuses[i] = r ? r->status : -1;
      answered[i] = Clock::now();
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  // Taken just before the signal, so a run answered later than this was in progress or waiting
  // when the stop began.
  const Clock::time_point stopped = Clock::now();
  const Exit e = stopService(SIGTERM);
  for (auto& t : clients) t.join();
  EXPECT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 0) << e.describe();
  EXPECT_NE(e.err.find("stopped by SIGTERM"), std::string::npos) << e.err;
  int accepted = 0, afterTheSignal = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // Refused only by a closed door, never half-answered.
    EXPECT_TRUE(statuses[i] == 201 || statuses[i] == -1) << statuses[i];
    accepted += statuses[i] == 201;
    afterTheSignal += statuses[i] == 201 && answered[i] > stopped;
  }
  // Without this the test would also pass when all the runs were done before the signal, and would
  // show nothing about stopping.
  EXPECT_GT(afterTheSignal, 0) << "no run was in progress at the signal";
  startService();
  // The limit of 100 is well above the 16 runs, so the list is not cut short and its size can be
  // compared with the count of 201 answers.
  auto scores = client().Get("/api/scores?limit=100");
  ASSERT_TRUE(scores);
  EXPECT_EQ(static_cast<int>(body(scores).size()), accepted) << scores->body;
}

// SIGKILL in the middle of a load: every run answered as accepted is on the
// board after a restart, and the board reads whole.
TEST_F(ServiceTest, SigkillInTheMiddleOfALoadLosesNoAcceptedRun) {
  withTitlePicture();
  const auto runs = variousClearedRuns(dir_, 24);
  startService({"--submit-rate", "1000/60"});
  std::mutex mutex;
  std::set<int64_t> acceptedIds;
  std::atomic<size_t> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 6; ++c) {
    clients.emplace_back([&] {
      // The six clients share one counter, and each increment hands out an index once. It may end
      // above the number of runs, as each client takes one index too many before it stops. After
      // the kill the remaining posts fail and the loop soon runs out.
      for (size_t i; (i = next++) < runs.size();) {
        auto r = post("pilot", runs[i]);
        if (r && r->status == 201) {
          std::lock_guard lock(mutex);
          acceptedIds.insert(nlohmann::json::parse(r->body)["id"].get<int64_t>());
        }
      }
    });
  }
  // Killed once some are in.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lock(mutex);
      if (acceptedIds.size() >= 4) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(service_->pid(), SIGKILL);
  for (auto& t : clients) t.join();
  stopService();
  // Together these two bounds show that the kill fell inside the load: at least four runs were
  // accepted and at least one was not.
  ASSERT_GE(acceptedIds.size(), 4u);
  EXPECT_LT(acceptedIds.size(), runs.size()) << "the load ended before the kill";

  startService();
  auto scores = client().Get("/api/scores?limit=100");
  ASSERT_TRUE(scores);
  std::set<int64_t> onBoard;
  for (const auto& e : body(scores)) onBoard.insert(e["id"].get<int64_t>());
  // Checked in one direction only: the board may hold more than acceptedIds, since a run can be
  // stored and the kill come before its answer.
  for (const int64_t id : acceptedIds) {
    EXPECT_EQ(onBoard.count(id), 1u) << "entry " << id << " was lost";
    auto file = client().Get("/api/runs/" + std::to_string(id));
    ASSERT_TRUE(file);
    // rfind from position 0 matches only at the start, so this asks whether the stored file begins
    // with the run header.
    EXPECT_EQ(file->body.rfind("# voidskimmer run\n", 0), 0u);
  }
}

}  // namespace
}  // namespace vs::testing
