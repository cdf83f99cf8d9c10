// Whole runs on the headless runner that end before play: the error screen,
// and the runner's own arguments and limits.
#include "support/folder_test.h"

namespace vs::testing {
namespace {

using Startup = FolderTest;

TEST_F(Startup, MissingPictureEndsOnTheFileNotFoundScreen) {
  withoutAnyTitlePicture();
  // Any key ends the error screen's wait, so the tick given here, 250, is also the tick of the end
  // record checked below.
  writeKeys("250 x\n");
  ReplayRun r = replay({"--dump", "dump"});
  EXPECT_EQ(r.status, 1);
  // The text dump holds all 25 rows, blank ones as bare newlines: three newlines come with the
  // message and 22 follow it.
  EXPECT_EQ(
      r.file("dump/final.txt"),
      "\n               File not found!\nMake sure all the files is in the same directory.\n" +
          std::string(22, '\n'));
  ASSERT_FALSE(r.records("end").empty());
  const auto end = r.records("end").back();
  EXPECT_EQ(end["status"], 1);
  EXPECT_EQ(end["screen"], "error");
  EXPECT_EQ(end["errorCode"], 53);
  EXPECT_EQ(end["tick"], 250);  // the key ends the wait at once
  EXPECT_NE(r.output.find("error screen"), std::string::npos) << r.output;
}

TEST_F(Startup, TruncatedPictureEndsOnTheUnknownErrorScreen) {
  // The explicit length 7 keeps the zero bytes; without it the string would stop at the first one,
  // after a single byte.
  writeFile("vskim.vsk",
            std::string("\xFD\x00\xA0\x00\x00\x00\xFA", 7) + std::string(1000, '\x05'));
  writeKeys("3 Enter\n");
  ReplayRun r = replay({"--dump", "dump"});
  EXPECT_EQ(r.status, 1);
  const std::string screen = r.file("dump/final.txt");
  // Three newlines in a row first occur after the error code, so the cut drops the blank rows
  // below it.
  EXPECT_EQ(
      screen.substr(0, screen.find("\n\n\n")),
      "\n               Unknown error!\nPlease contact the programmer and report this error.\n"
      "           Error code number: 54");
  EXPECT_EQ(r.records("end").back()["errorCode"], 54);
}

TEST_F(Startup, RunnerLimitsAndBadArguments) {
  withoutAnyTitlePicture();
  // No key for the error screen: the input ends.
  ReplayRun r = replay({});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.output.find("input ended at tick 0"), std::string::npos) << r.output;

  // A tick limit ends any run.
  writeKeys("100000 Enter\n");
  // The key at tick 100000 is still pending at tick 40, so the limit stops the run with status 4,
  // not the end of input with status 3.
  r = replay({"--max-ticks", "40"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.records("end").back()["tick"], 40);

  // Each entry needs at least one element, since the failure messages print args[0]. The last
  // gives an option without its value.
  const std::vector<std::vector<std::string>> bad = {
      {"--clock", "25:00:00.00"}, {"--clock", "noon"},   {"--keys", "absent.txt"},
      {"--max-ticks", "-3"},      {"--frobnicate", "1"}, {"--dump"}};
  for (const auto& args : bad) {
    r = replay(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.output.find("voidskimmer-replay:"), std::string::npos) << args[0];
  }
  // The first line is valid, so the error has to name the second, where a word stands in place of
  // the tick.
  writeKeys("10 Enter\nsoon Esc\n");
  r = replay({});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("line 2"), std::string::npos) << r.output;
}

TEST_F(Startup, DumpsEveryTickThatEnds) {
  withoutAnyTitlePicture();
  writeKeys("# the error screen waits for this key\n4 Space  # any key\n");
  ReplayRun r = replay({"--dump", "dump"});
  EXPECT_EQ(r.status, 1);
  // The key at tick 4 ends the wait during that tick, so only ticks 0 to 3 run to their end and
  // leave a picture.
  for (int t = 0; t < 4; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "dump/tick-%06d.png", t);
    EXPECT_TRUE(std::filesystem::exists(r.dir / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(r.dir / "dump/tick-000004.png"));
  EXPECT_TRUE(std::filesystem::exists(r.dir / "dump/final.png"));
}

}  // namespace
}  // namespace vs::testing
