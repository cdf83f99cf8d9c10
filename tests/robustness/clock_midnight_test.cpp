// Every wait of the game across midnight, where the clock's reading drops
// back to 0: each run on the headless runner has its day end inside the
// phase in question, and must keep the timeline of the same run at noon
// (title phases, key waits, door and play frames, the end, tick for tick).
// No wait may hang (a tick limit guards each run and must not be hit) and
// none may skip.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/folder_test.h"

namespace vs::testing {
namespace {

constexpr long long kTicksPerDay = 1573040;
constexpr long long kGuardTicks = 20000;

// "HH:MM:SS.hh" of a time in the tick of day `tick`.
std::string clockTextOfTick(long long tick) {
  long long h =
      static_cast<long long>(std::ceil(static_cast<long double>(tick) * 6553600 / 1193182));
  while (h * 1193182 / 6553600 < tick) ++h;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", h / 360000, h / 6000 % 60,
                h / 100 % 60, h % 100);
  return text;
}

class Midnight : public FolderTest {
 protected:
  // A run whose day ends at the start of run tick `midnight`: run tick
  // midnight - 1 is the day's last tick, 1573039.
  ReplayRun runWithMidnightAt(int midnight, const std::string& keys, bool picture = true) {
    if (picture && !fs::exists(dir_ / "vskim.vsk")) withTitlePicture();
    writeKeys(keys);
    ReplayRun r = replay({"--clock", clockTextOfTick(kTicksPerDay - midnight), "--max-ticks",
                          std::to_string(kGuardTicks)});
    EXPECT_TRUE(r.exit.exited) << r.exit.describe();
    EXPECT_NE(r.exit.status, 4) << "a wait hung until the tick limit";
    // The premise: the clock the world was seeded from is the one of the
    // day tick wanted.
    for (const auto& init : r.records("initWorld")) {
      const long long dayTick =
          (kTicksPerDay - midnight + init["tick"].get<long long>()) % kTicksPerDay;
      EXPECT_FLOAT_EQ(init["clock"].get<float>(),
                      static_cast<float>(dayTick * 6553600 / 1193182) / 100);
    }
    return r;
  }

  // The ticks of the frame records `event` (of doors mode `mode`).
  static std::vector<int> ticksOf(const ReplayRun& r, const std::string& event,
                                  const std::string& mode = "") {
    std::vector<int> ticks;
    for (const auto& rec : r.records(event)) {
      if (mode.empty() || rec["mode"] == mode) ticks.push_back(rec["tick"]);
    }
    return ticks;
  }

  // The frames come one tick apart, and two of them are the day's last tick
  // and the next day's first.
  static void expectOneTickApartThrough(const std::vector<int>& ticks, int midnight, size_t count) {
    ASSERT_EQ(ticks.size(), count);
    for (size_t i = 1; i < ticks.size(); ++i) {
      ASSERT_EQ(ticks[i], ticks[i - 1] + 1) << "frame " << i << " of " << count;
    }
    EXPECT_LE(ticks.front(), midnight - 1);
    EXPECT_GE(ticks.back(), midnight);
  }

  // What happened when: everything in the trace but tones and the world's
  // contents, which the clock seeds.
  static std::vector<std::string> timeline(const ReplayRun& r) {
    std::vector<std::string> events;
    for (const auto& rec : r.trace.all()) {
      const std::string event = rec["event"];
      if (event == "tone" || event == "initWorld") continue;
      std::string item = event;
      for (const char* detail : {"phase", "mode", "screen"}) {
        if (rec.contains(detail)) item.append(1, ':').append(rec[detail].get<std::string>());
      }
      events.push_back(item.append(1, '@').append(std::to_string(rec["tick"].get<int>())));
    }
    return events;
  }

  // The ticks [from, to) that the phase `what` of a run covers.
  static std::pair<int, int> spanOf(const ReplayRun& r, const std::string& what) {
    const std::vector<int> doors = ticksOf(r, "doors", "open"), frames = ticksOf(r, "frame");
    const int end = r.end()["tick"];
    if (what.rfind("title:", 0) == 0) {
      const std::string phase = what.substr(6);
      const int from = r.phaseTick(phase);
      int to = r.records("waitKey").empty() ? end : r.records("waitKey").front()["tick"].get<int>();
      for (const auto& rec : r.records("title")) {
        if (rec["tick"].get<int>() > from && rec["tick"].get<int>() < to) to = rec["tick"];
      }
      return {from, to};
    }
    if (what == "banner key wait") return {r.records("waitKey").front()["tick"], doors.front()};
    if (what == "opening doors") return {doors.front(), doors.back() + 1};
    if (what == "play") return {frames.front(), frames.back() + 1};
    if (what == "closing screen") return {frames.back() + 1, end};
    return {0, end};  // the error screen
  }
};

struct MidnightCase {
  const char* phase;  // as spanOf names it
  int midnight;       // the run tick at which the day ends
  const char* keys;
  bool picture = true;
};

void PrintTo(const MidnightCase& c, std::ostream* os) {
  *os << c.phase << ", midnight at " << c.midnight;
}

class MidnightInEachPhase : public Midnight, public ::testing::WithParamInterface<MidnightCase> {};

TEST_P(MidnightInEachPhase, KeepsTheTimelineOfNoon) {
  const MidnightCase& c = GetParam();
  if (c.picture) withTitlePicture();
  writeKeys(c.keys);
  const ReplayRun noon = replay({"--clock", "12:00:00.00"});
  ASSERT_TRUE(noon.exit.exited) << noon.exit.describe();
  const auto [from, to] = spanOf(noon, c.phase);
  ASSERT_TRUE(from <= c.midnight - 1 && c.midnight < to)
      << c.phase << " covers ticks " << from << ".." << to - 1 << ", not both sides of "
      << c.midnight;

  const ReplayRun r = runWithMidnightAt(c.midnight, c.keys, c.picture);
  EXPECT_EQ(r.exit.status, noon.exit.status) << r.exit.describe();
  EXPECT_EQ(timeline(r), timeline(noon));
}

const char* const kEscAt320 = "200 Enter\n320 Esc\n400 Enter\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, MidnightInEachPhase,
    ::testing::Values(MidnightCase{"title:flame", 40, ""},
                      // The scroll's first line in the day's last tick.
                      MidnightCase{"title:scroll", 89, ""},
                      // Its lines, a tick each, on both sides of midnight.
                      MidnightCase{"title:scroll", 100, ""},
                      // The pause after the scroll (the same phase in the trace).
                      MidnightCase{"title:scroll", 130, ""}, MidnightCase{"title:greyBox", 160, ""},
                      MidnightCase{"banner key wait", 190, kEscAt320},
                      MidnightCase{"opening doors", 240, kEscAt320},
                      // One frame starts in the day's last tick, 1573039.
                      MidnightCase{"play", 300, kEscAt320},
                      MidnightCase{"closing screen", 340, kEscAt320},
                      MidnightCase{"error screen", 10, "20 x\n", false}),
    [](const ::testing::TestParamInfo<MidnightCase>& p) {
      std::string name = std::string(p.param.phase) + "_" + std::to_string(p.param.midnight);
      for (char& ch : name) {
        if (ch == ' ' || ch == ':') ch = '_';
      }
      return name;
    });

TEST_F(Midnight, ClosingDoorsRunOneFrameATick) {
  // Where the ship is destroyed depends on the clock (it seeds the rocks):
  // look for a day end that falls inside the closing.
  for (int midnight = 450; midnight < 1000; midnight += 5) {
    const ReplayRun r = runWithMidnightAt(midnight, "200 Enter\n5000 Enter\n");
    const std::vector<int> closing = ticksOf(r, "doors", "close");
    if (closing.empty() || closing.front() >= midnight || closing.back() < midnight) continue;
    SCOPED_TRACE("midnight at run tick " + std::to_string(midnight));
    expectOneTickApartThrough(closing, midnight, 80);
    EXPECT_EQ(r.exit.status, 0) << r.exit.describe();
    EXPECT_EQ(r.end()["screen"], "game over");
    EXPECT_EQ(r.end()["tick"], 5000);
    return;
  }
  FAIL() << "no run closed its doors across midnight";
}

}  // namespace
}  // namespace vs::testing
