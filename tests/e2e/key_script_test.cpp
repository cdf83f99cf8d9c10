// The header lines of key scripts, the clock a run starts at, and the
// checked-in script the autopilot made.
#include "runs/key_script.h"

#include <sstream>

#include "e2e/script_reading.h"
#include "support/folder_test.h"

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
    const auto script = readScript(c.script, c.error);
    if (script) {
      EXPECT_EQ(script->header.startTick, c.startTick);
    }
  }
}

class KeyScriptRun : public FolderTest {
 protected:
  // The clock the world was seeded from, in seconds of the day.
  float seededClock(std::vector<std::string> args) {
    args.insert(args.end(), {"--max-ticks", "200"});
    ReplayRun r = runReplay(dir_, args);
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

TEST_F(KeyScriptRun, ScriptClockUnlessTheCommandLineGivesOneAndNoonWithout) {
  withTitlePicture();
  ASSERT_EQ(seededClock({}), clockSeenFrom("12:00:00.00"));
  writeKeys("# clock 01:00:00.00\n200 Enter\n");
  EXPECT_EQ(seededClock({"--keys", "keys.txt"}), clockSeenFrom("01:00:00.00"));
  EXPECT_EQ(seededClock({"--keys", "keys.txt", "--clock", "02:30:00.00"}),
            clockSeenFrom("02:30:00.00"));
  EXPECT_EQ(seededClock({"--clock", "02:30:00.00", "--keys", "keys.txt"}),
            clockSeenFrom("02:30:00.00"));
  writeKeys("200 Enter\n");
  EXPECT_EQ(seededClock({"--keys", "keys.txt"}), clockSeenFrom("12:00:00.00"));
}

// The way docs/developing.md gives of remaking the cleared level: the autopilot called as the
// script's second line says, in a folder with the title picture.
TEST_F(KeyScriptRun, AutopilotRemakesTheClearedLevelByteForByte) {
  withTitlePicture();
  const std::string text = readWholeFile(scriptPath("clear_level.keys"));
  const std::string madeBy = "(made by: voidskimmer-autopilot ";
  const size_t from = text.find(madeBy);
  ASSERT_NE(from, std::string::npos);
  const size_t argsAt = from + madeBy.size();
  std::istringstream args(text.substr(argsAt, text.find(')', argsAt) - argsAt));
  std::vector<std::string> argv{VS_AUTOPILOT};
  for (std::string word; args >> word;) argv.push_back(word);
  const Exit e = runChild(argv, dir_, std::chrono::minutes(1));
  ASSERT_TRUE(e.exited && e.status == 0) << e.describe();
  EXPECT_EQ(e.out, text);
}

}  // namespace
}  // namespace vs::testing
