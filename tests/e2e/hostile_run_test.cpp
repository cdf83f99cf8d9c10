// Run files that lie, ask too much or are not whole: each is refused before
// replaying (status 2) or fails its check (status 5) with a message saying
// why, and an honest run ended at any key wait verifies. The title picture a
// run was played with is looked for wherever the runner starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "runs/key_script.h"
#include "runs/title_picture.h"
#include "support/child_process.h"
#include "support/folder_test.h"

namespace vs::testing {
namespace {

using namespace std::chrono_literals;

const std::string kHeader = "# voidskimmer run\n# version 1.0\n# start-tick 786520\n";

std::string ourPicture() {
  return titlePictureChecksum(VS_TITLE_PICTURE);
}

using HostileRun = FolderTest;

TEST_F(HostileRun, EachIsRefusedOrFailsWithItsReason) {
  withTitlePicture();
  struct Case {
    std::string text;
    int status;
    std::string says;
  };
  const std::string closed195 = "# outcome closed score 0 ticks 195\n";
  const Case cases[] = {
      // A header alone, closed at the banner's key wait: plays to its tick.
      {kHeader + closed195, 0,
       "replayed exactly: 0 checks matched, ended closed with score 0 at "
       "tick 195"},
      // The game's version is for people; the format is the file's.
      {"# voidskimmer run\n# format 1\n# version 9.9\n# start-tick 786520\n" + closed195, 0,
       "replayed exactly"},
      {"# voidskimmer run\n# format 2\n# start-tick 786520\n" + closed195, 2,
       "unknown run format 2 (this runner reads format 1)"},
      {kHeader + "200 Enter\n", 2, "the run has no outcome line"},
      {kHeader + closed195 + "# check 99999 0\n", 2,
       "the run file 'hostile.run', the check of tick 99999 lies past the run's end, tick 195"},
      // Asking for days of CPU, in a few bytes.
      {kHeader + "# outcome closed score 0 ticks 999999999999999\n999999999999998 Enter\n", 2,
       "line 4: tick 999999999999999 is past the last tick a replay plays (20000000)"},
      {kHeader + "# outcome closed score 0 ticks 100\n20000001 Enter\n", 2,
       "line 5: tick 20000001 is past the last tick a replay plays"},
      {kHeader + "# outcome quit score 32768 ticks 195\n", 2,
       "line 4: score 32768 is beyond the game's scores (-32768..32767)"},
      {kHeader + "# outcome quit score -32769 ticks 195\n", 2, "line 4: score -32769 is beyond"},
      // A run the game does not end where it says: the banner still waits.
      {kHeader + "# outcome quit score 0 ticks 195\n", 5,
       "check failed: the game had not ended at tick 195, where the recording quit with score 0 "
       "at tick 195"},
      {kHeader + "# outcome destroyed score 0 ticks 5\n", 5, "the game had not ended at tick 5"},
      // Played with another picture, or with none where there is one.
      {kHeader + "# picture 0123456789abcdef\n" + closed195, 2,
       "the run was played with another title picture (0123456789abcdef) than 'vskim.vsk' (" +
           ourPicture() + ")"},
      {kHeader + "# picture none\n" + closed195, 2,
       "the run was played without a title picture, and 'vskim.vsk' is one"},
      {kHeader + "# picture " + ourPicture() + "\n" + closed195, 0, "replayed exactly"},
      {kHeader + "# picture cafe!\n" + closed195, 2, "line 4: bad picture 'cafe!'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile("hostile.run", c.text);
    const ReplayRun r = replay({"--keys", "hostile.run"}, false, 30s);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.status == 0, r.output.find("replayed exactly") != std::string::npos) << r.output;
  }
}

// More key lines than the runner takes, refused as soon as the bound is
// passed, in little memory.
TEST_F(HostileRun, TooManyKeyLinesAreRefusedBeforeReplaying) {
  withTitlePicture();
  std::string text = kHeader + "# outcome closed score 0 ticks 2000000\n";
  text.reserve(text.size() + (kMaxKeyLines + 1) * 10);
  for (size_t i = 0; i <= kMaxKeyLines; ++i) text += std::to_string(200 + i) + " x\n";
  writeFile("many.run", text);
  const ReplayRun r = replay({"--keys", "many.run"}, false, 60s);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("the run file 'many.run', line 1000005: more than 1000000 key lines"),
            std::string::npos)
      << r.output;
  EXPECT_LT(r.exit.peakRssKb, 64 * 1024) << "a bounded script is held in bounded memory";
}

// The picture of a run is found beside the runner, and in the data folder
// of an installed one, from any working folder; where none is, the run is
// refused, naming every place looked in.
TEST_F(HostileRun, ThePictureIsFoundWhereverTheRunnerStarts) {
  const std::string run =
      kHeader + "# picture " + ourPicture() + "\n" + "# outcome closed score 0 ticks 195\n";
  writeFile("run.run", run);
  // This build's runner, the picture beside it.
  ReplayRun r = replay({"--keys", "run.run"}, false, 30s);
  EXPECT_EQ(r.status, 0) << r.output;

  // An installed runner: bin/ beside share/voidskimmer/.
  const fs::path prefix = dir_ / "prefix";
  runner_ = runnerAlone(prefix / "bin");
  r = replay({"--keys", "run.run"}, false, 30s);
  EXPECT_EQ(r.status, 2) << r.output;
  const std::string where = (dir_ / "prefix" / "bin").string();
  EXPECT_NE(r.output.find("voidskimmer-replay: cannot replay the run, played with the title "
                          "picture " +
                          ourPicture() + ": the title picture vskim.vsk is not found (looked in '" +
                          dir_.string() + "', '" + where + "' and '" +
                          (prefix / "share" / "voidskimmer").string() + "')"),
            std::string::npos)
      << r.output;
  fs::create_directories(prefix / "share" / "voidskimmer");
  ASSERT_TRUE(copyTitlePicture(prefix / "share" / "voidskimmer"));
  r = replay({"--keys", "run.run"}, false, 30s);
  EXPECT_EQ(r.status, 0) << r.output;
  // Another picture in the working folder comes first, and is not the run's.
  writeFile("vskim.vsk", std::string("\xFD\x00\xA0\x00\x00\x00\x01", 7) + "x");
  r = replay({"--keys", "run.run"}, false, 30s);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("the run was played with another title picture"), std::string::npos)
      << r.output;
}

// Blocked opening a pipe no one writes, or reading one no one ends, the
// runner ends at once on SIGTERM or SIGINT, with 128 + the signal.
TEST_F(HostileRun, ASignalEndsTheWaitForAPipe) {
  const std::string fifo = (dir_ / "pipe.run").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    Child opening({VS_REPLAY, "--keys", fifo}, dir_);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(opening.running()) << opening.err();
    const Exit e = opening.stop(signal, 5s);
    EXPECT_TRUE(e.exited && e.status == 128 + signal) << e.describe();
    EXPECT_NE(e.err.find("before the run"), std::string::npos) << e.err;
  }
  // A writer that opens the pipe and says nothing.
  Child reading({VS_REPLAY, "--keys", fifo}, dir_);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "200 Enter\n", 10), 10);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(reading.running()) << reading.err();
  const Exit e = reading.stop(SIGTERM, 5s);
  ::close(writer);
  EXPECT_TRUE(e.exited && e.status == 128 + SIGTERM) << e.describe();
}

}  // namespace
}  // namespace vs::testing
