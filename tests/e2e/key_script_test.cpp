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

// A script whose bytes come in pieces reads as it reads whole, wherever the
// pieces end: in a line, at its end, or between a CR and its LF.
TEST(KeyScriptHeader, ScriptsReadInPiecesReadAsWhole) {
  const std::string run =
      "# voidskimmer run\r\n# format 1\n# start-tick 70000\n"
      "# outcome quit score 40 ticks 900\n10 Enter\n\n20 Up  # go\n"
      "# check 64 00ff00ff00ff00ff\n30 code-200\n# check 900 1\n";
  const std::string cases[] = {
      run,
      readWholeFile(std::string(VS_TEST_DATA) + "/scripts/clear_level.keys"),
      "10 Enter\n20 Nokey\n30 Up\n",                          // refused on its line 2
      "10 Enter\n# " + std::string(5000, 'x') + "\n30 Up\n",  // a line past the bound
      "# voidskimmer run\n10 Enter",                          // no outcome, no last LF
  };
  for (const std::string& text : cases) {
    std::string wholeError;
    const std::optional<KeyScript> whole = readKeyScriptText(text, wholeError);
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{7}, kMaxKeyScriptLineBytes + 1}) {
      SCOPED_TRACE(text.substr(0, 40) + " in pieces of " + std::to_string(piece));
      KeyScriptReader reader;
      for (size_t at = 0; at < text.size() && reader.take(std::string_view(text).substr(at, piece));
           at += piece) {
      }
      std::string error;
      const std::optional<KeyScript> read = reader.finish(error);
      EXPECT_EQ(error, wholeError);
      ASSERT_EQ(read.has_value(), whole.has_value());
      if (!read) continue;
      EXPECT_EQ(read->header.startTick, whole->header.startTick);
      EXPECT_EQ(read->header.outcome, whole->header.outcome);
      ASSERT_EQ(read->header.checks.size(), whole->header.checks.size());
      for (size_t i = 0; i < read->header.checks.size(); ++i) {
        EXPECT_EQ(read->header.checks[i].tick, whole->header.checks[i].tick);
        EXPECT_EQ(read->header.checks[i].checksum, whole->header.checks[i].checksum);
      }
      ASSERT_EQ(read->keys.size(), whole->keys.size());
      for (size_t i = 0; i < read->keys.size(); ++i) {
        EXPECT_EQ(read->keys[i].tick, whole->keys[i].tick);
        EXPECT_EQ(keyName(read->keys[i].key), keyName(whole->keys[i].key));
      }
    }
  }
  // What the cases read as, so that the comparison above compares something.
  std::string error;
  const std::optional<KeyScript> read = readKeyScriptText(run, error);
  ASSERT_TRUE(read) << error;
  EXPECT_FALSE(read->header.isRun);  // its first line ends in CR
  EXPECT_EQ(read->header.startTick, 70000);
  EXPECT_EQ(read->keys.size(), 3u);
  EXPECT_EQ(read->header.checks.size(), 2u);
  EXPECT_FALSE(readKeyScriptText(cases[2], error));
  EXPECT_EQ(error, "line 2: unknown key 'Nokey'");
  EXPECT_FALSE(readKeyScriptText(cases[3], error));
  EXPECT_EQ(error, "line 2: longer than 4096 bytes");
  EXPECT_FALSE(readKeyScriptText(cases[4], error));
  EXPECT_EQ(error, "the run has no outcome line");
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
