// The header lines of key scripts, the clock a run starts at, and the
// checked-in script the autopilot made.
#include "runner/key_script.h"

#include <sstream>

#include "e2e/replay_fixture.h"

namespace vs::testing {
namespace {

TEST(KeyScriptHeader, ClockLinesAndTheirErrors) {
  struct Case {
    const char* script;
    std::optional<int64_t> startTick;
    const char* error;  // the start of the error text, or nullptr when it reads
  };
  const Case cases[] = {
      {"200 Enter\n", std::nullopt, nullptr},
      {"# clock 13:34:12.36\n200 Enter\n", 889431, nullptr},
      {"# made by hand\n\n# clock 00:00:00.00\n200 Enter  # go\n", 0, nullptr},
      {"# clock 23:59:59.99\n", kTicksPerDay - 1, nullptr},
      {"#clock 10:00:00.00\n# the clock is below\n", std::nullopt, nullptr},
      {"# clock 24:00:00.00\n", std::nullopt, "line 1: bad clock '24:00:00.00'"},
      {"# clock 1:00:00.00\n", std::nullopt, "line 1: bad clock"},
      {"# clock\n", std::nullopt, "line 1: the clock header wants"},
      {"# clock 12:00:00.00 noon\n", std::nullopt, "line 1: the clock header wants"},
      {"# clock 12:00:00.00\n# clock 13:00:00.00\n", std::nullopt, "line 2: a second clock"},
      {"200 Enter\n# clock 12:00:00.00\n", std::nullopt, "line 2: the clock header must come"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::istringstream in(c.script);
    std::string error;
    const auto script = readKeyScript(in, error);
    if (c.error) {
      EXPECT_FALSE(script);
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->header.startTick, c.startTick);
  }
}

class RunClock : public ReplayTest {
 protected:
  // The clock the world was seeded from, in seconds of the day.
  float seededClock(const std::string& args) {
    ReplayResult r = run(args + " --max-ticks 200");
    EXPECT_TRUE(r.status == 3 || r.status == 4) << r.output;  // out of keys or ticks
    const auto init = r.records("initWorld");
    if (init.empty()) {
      ADD_FAILURE() << "no initWorld record";
      return -1;
    }
    return init.front()["clock"];
  }
  // What the world reads from the clock when the run starts at `clock`.
  float clockSeenFrom(const std::string& clock) {
    const int64_t dayTick = *tickOfClockText(clock) + kInitTick;
    return static_cast<float>(dayTick * 6553600 / 1193182) / 100;
  }
  static constexpr int64_t kInitTick = 175;
};

TEST_F(RunClock, ScriptClockUnlessTheCommandLineGivesOneAndNoonWithout) {
  withTitlePicture();
  ASSERT_EQ(seededClock(""), clockSeenFrom("12:00:00.00"));
  writeKeys("# clock 01:00:00.00\n200 Enter\n");
  EXPECT_EQ(seededClock("--keys keys.txt"), clockSeenFrom("01:00:00.00"));
  EXPECT_EQ(seededClock("--keys keys.txt --clock 02:30:00.00"), clockSeenFrom("02:30:00.00"));
  EXPECT_EQ(seededClock("--clock 02:30:00.00 --keys keys.txt"), clockSeenFrom("02:30:00.00"));
  writeKeys("200 Enter\n");
  EXPECT_EQ(seededClock("--keys keys.txt"), clockSeenFrom("12:00:00.00"));
}

// The README's way of remaking the cleared level: the autopilot called as the
// script's second line says, in a folder with the title picture.
TEST_F(RunClock, AutopilotRemakesTheClearedLevelByteForByte) {
  withTitlePicture();
  std::ifstream in(scriptPath("clear_level.keys"));
  std::stringstream fixture;
  fixture << in.rdbuf();
  const std::string text = fixture.str();
  const std::string madeBy = "(made by: voidskimmer-autopilot ";
  const size_t from = text.find(madeBy);
  ASSERT_NE(from, std::string::npos);
  const size_t argsAt = from + madeBy.size();
  const std::string args = text.substr(argsAt, text.find(')', argsAt) - argsAt);
  const std::string command = "cd '" + dir_.string() + "' && '" + VS_AUTOPILOT + "' " + args +
                              " > remade.keys 2> autopilot.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream remade(dir_ / "remade.keys");
  std::stringstream out;
  out << remade.rdbuf();
  EXPECT_EQ(out.str(), text);
}

}  // namespace
}  // namespace vs::testing
