// Recorded runs: the header and check lines of a run file, and the runner
// replaying a run file to prove it, or stopping with status 5 at the first
// tick that differs.
#include <sys/stat.h>

#include <sstream>
#include <tuple>

#include "e2e/script_reading.h"
#include "game/game.h"
#include "platform/headless/headless_platform.h"
#include "runs/key_script.h"
#include "runs/run_file.h"
#include "runs/run_store.h"
#include "runs/title_picture.h"
#include "sequences/sequences.h"
#include "support/child_process.h"
#include "support/folder_test.h"
#include "support/recorded_run.h"
#include "support/scratch_folder.h"

namespace vs::testing {
namespace {

TEST(RunFileLines, HeaderAndCheckLinesAndTheirErrors) {
  struct Case {
    const char* script;
    const char* error;  // the start of the error text, or nullptr when it reads
  };
  const Case cases[] = {
      {"# voidskimmer run\n# version 1.0\n# start-tick 786520\n# clock 12:00:00.00\n"
       "# outcome quit score -40 ticks 330\n200 Enter\n# check 256 00ff\n"
       "# check 330 0123456789abcdef\n",
       nullptr},
      {"# check 64\n", "line 1: a check line wants"},
      {"# check 64 12 34\n", "line 1: a check line wants"},
      {"# check x 12\n", "line 1: a check line wants"},
      {"# check 64 12345678901234567\n", "line 1: a check line wants"},
      {"# check 64 zz\n", "line 1: bad checksum 'zz'"},
      {"# check 128 1\n# check 64 1\n", "line 2: the check of tick 64 comes after"},
      {"# check 64 1\n# check 64 1\n", "line 2: the check of tick 64 comes after"},
      {"# start-tick 1573040\n", "line 1: bad start-tick '1573040'"},
      {"# start-tick -1\n", "line 1: bad start-tick"},
      {"# start-tick\n", "line 1: the start-tick header wants"},
      {"# start-tick 5\n# start-tick 5\n", "line 2: a second start-tick"},
      {"# version\n", "line 1: the version header wants"},
      {"# outcome won score 5 ticks 9\n", "line 1: unknown ending 'won'"},
      {"# outcome quit score x ticks 9\n", "line 1: an outcome line wants"},
      {"# outcome quit points 5 ticks 9\n", "line 1: an outcome line wants"},
      {"# outcome quit score 5 ticks\n", "line 1: an outcome line wants"},
      {"# outcome quit score 5 ticks 9\n# outcome quit score 5 ticks 9\n",
       "line 2: a second outcome"},
      {"200 Enter\n# outcome quit score 5 ticks 9\n", "line 2: the outcome header must come"},
      {"200 code-0\n", "line 1: unknown key 'code-0'"},
      {"200 scan-256\n", "line 1: unknown key 'scan-256'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const auto script = readScript(c.script, c.error);
    if (!script) continue;
    const KeyScriptHeader& h = script->header;
    EXPECT_EQ(h.startTick, 786520);  // start-tick, and the clock beside it
    EXPECT_EQ(h.version, "1.0");
    EXPECT_EQ(h.outcome, (RunOutcome{"quit", -40, 330}));
    ASSERT_EQ(h.checks.size(), 2u);
    EXPECT_EQ(h.checks[1].tick, 330);
    EXPECT_EQ(h.checks[1].checksum, 0x0123456789abcdefu);
  }
  // start-tick is exact and wins over a clock line in either order.
  for (const char* text :
       {"# clock 01:00:00.00\n# start-tick 7\n", "# start-tick 7\n# clock 01:00:00.00\n"}) {
    std::string error;
    EXPECT_EQ(readKeyScriptText(text, error)->header.startTick, 7) << text;
  }
}

// Every key the window can hand over has a name that reads back as that key.
TEST(RunFileLines, EveryKeyHasANameThatReadsBack) {
  // Starts at 1 because a code of 0 marks a key that is told by its scan code instead, as in the
  // second loop.
  for (int code = 1; code < 256; ++code) {
    const KeyEntry key{static_cast<char>(code), 0};
    const std::string name = keyName(key);
    const auto back = keyNamed(name);
    ASSERT_TRUE(back) << code << " " << name;
    EXPECT_EQ(back->code, key.code) << name;
  }
  // Scan code 0 is included, so even the entry with both bytes 0 needs a name that reads back. 255
  // is the last one: the table above has scan-256 refused.
  for (int scanCode = 0; scanCode < 256; ++scanCode) {
    const KeyEntry key{0, static_cast<char>(scanCode)};
    const auto back = keyNamed(keyName(key));
    ASSERT_TRUE(back) << scanCode;
    EXPECT_EQ(back->code, 0);
    EXPECT_EQ(back->scan, key.scan) << keyName(key);
  }
  EXPECT_EQ(keyName({0, scan::kLeft}), "Left");
  // The function keys have consecutive scan codes up to F10, so F1 plus 9 is F10.
  EXPECT_EQ(keyName({0, scan::kF1 + 9}), "F10");
  EXPECT_EQ(keyName({' ', 0}), "Space");
  // 0x82 is 130. Where char is signed the stored value is negative, so the name must be built from
  // the unsigned byte.
  EXPECT_EQ(keyName({static_cast<char>(0x82), 0}), "code-130");
}

class RecordedRun : public FolderTest {
 protected:
  // Plays `keys` on the headless platform from their clock (noon without
  // one) and records it as the window does; with `stopAt`, as if the window
  // was closed there.
  std::string record(const std::string& keys, std::optional<int64_t> stopAt = std::nullopt) {
    return recordRun(keys, dir_, stopAt);
  }
  static std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
};

// Records one whole run, proves that it replays, then spoils it in one place at a time and expects
// the runner to name where the replay parts from the recording.
TEST_F(RecordedRun, ReplaysExactlyOrNamesTheFirstTickThatDiffers) {
  withTitlePicture();
  const std::string run = record(readWholeFile(scriptPath("clear_level.keys")));
  EXPECT_NE(run.find("# start-tick 889431\n# clock 13:34:12.36\n"), std::string::npos) << run;
  EXPECT_NE(run.find("# outcome cleared score 13760 ticks 762\n"), std::string::npos) << run;
  // Keys and checks stand in one list ordered by tick, so the check of tick 256 follows the key of
  // tick 200.
  EXPECT_NE(run.find("\n200 Enter\n# check 256 "), std::string::npos) << run;

  writeFile("run.run", run);
  ReplayRun r = runReplay(dir_, {"--keys", "run.run"}, false);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("replayed exactly: 13 checks matched, ended cleared with score 13760 "
                          "at tick 762"),
            std::string::npos)
      << r.output;

  struct Altered {
    std::string from, to, says;
  };
  // The checksum is not written into this test, so the line is cut out of the recording itself: 12
  // characters up to the checksum, 16 hex digits and the line end make 29.
  const size_t last = run.find("# check 762 ");
  ASSERT_NE(last, std::string::npos);
  // Screens are compared at the recorded checks, which lie 64 ticks apart here (256, then 320). A
  // difference is therefore reported at the next check: a key moved from 280 to 281 shows at 320.
  // The outcome is compared after the checks, so a wrong score is reported with the check of tick
  // 762 already matched.
  const Altered cases[] = {
      // The banner's key a tick later: everything after it is a tick late.
      {"200 Enter\n", "201 Enter\n",
       "check failed: the screen at the end of tick 256 differs from the run ("},
      // A turn a tick later: the ship's course differs from there on.
      {"\n280 Left\n", "\n281 Left\n",
       "check failed: the screen at the end of tick 320 differs from the run ("},
      // Esc early: the run ends before its later checks.
      {"\n200 Enter\n", "\n200 Enter\n270 Esc\n275 Enter\n",
       "check failed: the run ended at tick 279 (game over), before its check of tick 320; the "
       "check of tick 256 matched"},
      // The screen at the end.
      {run.substr(last, 29), "# check 762 0000000000000000",
       "check failed: the screen at the run's end, tick 762, differs"},
      // The outcome.
      {"score 13760 ticks", "score 13761 ticks",
       "check failed: the run ended cleared with score 13760 at tick 762, the recording cleared "
       "with score 13761 at tick 762; the check of tick 762 matched"},
  };
  for (const Altered& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    // Starts from the untouched recording each time, so the alterations do not add up.
    writeFile("run.run", replaced(run, c.from, c.to));
    r = runReplay(dir_, {"--keys", "run.run"}, false);
    // 5 is the status of a replay that differs; a file that cannot be read gives 2, as the last
    // test of this fixture shows.
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

// No tick limit is passed to the runner here, so it has to take the end at tick 300 from the file.
// The result is status 0, not the 4 of a tick limit or the 3 of input that ran out.
TEST_F(RecordedRun, ClosedRunStopsWhereTheWindowWasClosed) {
  withTitlePicture();
  // The keys name no clock, so this run starts at noon. 300 is no multiple of 64, so the last
  // check comes from the end of the run and not from the regular spacing.
  const std::string run = record("200 Enter\n290 Up\n", 300);
  EXPECT_NE(run.find(" ticks 300\n"), std::string::npos) << run;
  EXPECT_NE(run.find("# outcome closed score 0"), std::string::npos) << run;
  writeFile("run.run", run);
  ReplayRun r = runReplay(dir_, {"--keys", "run.run"}, false);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(
      r.output.find("replayed exactly: 6 checks matched, ended closed with score 0 at tick 300"),
      std::string::npos)
      << r.output;
}

// A replay stops the game at the bound on its waits, as refused: each frame
// of play waits, so that bound is what keeps a replay within seconds
// whatever its keys. A whole cleared level begins far fewer.
TEST_F(RecordedRun, AReplayStopsAtTheBoundOnItsWaits) {
  withTitlePicture();
  std::optional<KeyScript> script = readScript(
      readWholeFile(std::string(VS_TEST_DATA) + "/scripts/clear_level.keys").c_str(), nullptr);
  ASSERT_TRUE(script);
  const auto play = [&](std::optional<uint64_t> maxWaits) {
    HeadlessPlatform platform(script->header.startTick.value_or(kNoonTickOfDay));
    platform.setKeys(script->keys);
    platform.setMaxWaits(maxWaits);
    Context ctx(platform);
    ctx.titlePicture = (dir_ / kTitlePictureFile).string();
    const int status = runProgram(ctx);
    return std::tuple(status, ctx.endReason, platform.waitsBegun(), platform.tick());
  };
  const auto [status, reason, waits, ticks] = play(std::nullopt);
  EXPECT_EQ(reason, EndReason::kGameOver);
  EXPECT_LT(waits * 20, kMaxReplayWaits) << "a cleared level began " << waits << " waits";
  const auto [cutStatus, cutReason, cutWaits, cutTicks] = play(waits / 2);
  EXPECT_EQ(cutStatus, 2);
  EXPECT_EQ(cutReason, EndReason::kReplayBound);
  EXPECT_EQ(cutWaits, waits / 2);
  EXPECT_LT(cutTicks, ticks);
  EXPECT_EQ(replayBoundText(cutTicks), "the run waits more than 250000 times by tick " +
                                           std::to_string(cutTicks) + ", more than a replay plays");
}

// A run ends at its outcome's tick, whatever the game waits for there: one
// closed on the closing screen long after its glow verifies. The same lines
// as a plain key script (no first line) are checked as far as its keys go,
// and its end is the input's, not a replay exactly.
TEST_F(RecordedRun, ClosedAtTheClosingScreensWaitVerifiesAndAPlainScriptDoesNot) {
  withTitlePicture();
  const std::string run = record("200 Enter\n270 Esc\n", 900);
  EXPECT_EQ(run.rfind("# voidskimmer run\n# format 1\n# version ", 0), 0u) << run;
  EXPECT_NE(run.find("\n# picture " + titlePictureChecksum(VS_TITLE_PICTURE) + "\n"),
            std::string::npos)
      << run;
  EXPECT_NE(run.find("# outcome closed score 0 ticks 900\n"), std::string::npos) << run;
  writeFile("run.run", run);
  ReplayRun r = runReplay(dir_, {"--keys", "run.run"}, false);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("replayed exactly: 16 checks matched, ended closed with score 0 at "
                          "tick 900"),
            std::string::npos)
      << r.output;

  std::string plain;
  std::istringstream lines(run);
  for (std::string line; std::getline(lines, line);) {
    long long tick = 0;
    const bool lateCheck = std::sscanf(line.c_str(), "# check %lld", &tick) == 1 && tick > 192;
    if (line != "# voidskimmer run" && line.rfind("# outcome", 0) != 0 && !lateCheck) {
      plain += line + "\n";
    }
  }
  writeFile("plain.keys", plain);
  r = runReplay(dir_, {"--keys", "plain.keys"}, false);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("4 checks matched, then input ended at tick "), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("replayed exactly"), std::string::npos) << r.output;
}

TEST_F(RecordedRun, MalformedLinesAreStatusTwo) {
  withTitlePicture();
  writeKeys("# start-tick 786520\n200 Enter\n# check 256 nothex\n");
  ReplayRun r = replay({}, false);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("line 3: bad checksum 'nothex'"), std::string::npos) << r.output;
}

// The folder of runs listed: newest first, with date, score, ending and
// length; each run replayed, the best score marked only on runs that verify
// (every run of it), a run that does not verify or cannot be read named as
// such, and every file name escaped.
TEST_F(RecordedRun, TheListVerifiesEachRunAndMarksTheBestOfThose) {
  withTitlePicture();
  const fs::path home = dir_ / "home";
  const fs::path folder = home / "voidskimmer" / "runs";
  fs::create_directories(folder);
  const std::string cleared = record(readWholeFile(scriptPath("clear_level.keys")));
  writeWholeFile(folder / "2026-12-20_091500.run", cleared);
  writeWholeFile(folder / "2026-12-20_091500-2.run", cleared);  // a tie
  writeWholeFile(folder / "2026-12-21_180005.run",
                 replaced(cleared, "cleared score 13760", "cleared score 30000"));
  writeWholeFile(folder / "2026-12-22_120000.run", "# outcome won\n");
  writeWholeFile(folder / "2026-12-23_220130.run", record("200 Enter\n", 300));  // score 0
  fs::create_symlink("nowhere.run", folder / "2026-12-24_000000.run");
  ASSERT_EQ(::mkfifo((folder / "2026-12-24_000001.run").c_str(), 0600), 0);
  writeWholeFile(folder / "\x1b[31mred.run", cleared);
  const std::string longName = std::string(240, 'n') + ".run";
  writeWholeFile(folder / longName, cleared);

  const auto list = [&] {
    return runChild({VS_GAME, "--runs"}, dir_, std::chrono::seconds(60),
                    {{"XDG_DATA_HOME", home.string()}, {"DISPLAY", std::nullopt}});
  };
  const Exit e = list();
  ASSERT_TRUE(e.exited && e.status == 0) << e.describe();
  std::istringstream lines(e.out);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), 10u) << e.out;
  EXPECT_EQ(got[0].rfind("Recorded runs in ", 0), 0u) << got[0];
  const char* const expected[] = {
      "2026-12-24 00:00:01  2026-12-24_000001.run: not a regular file",
      "2026-12-24 00:00:00  2026-12-24_000000.run: a link to nothing",
      "2026-12-23 22:01:30  score      0  closed       0:16.4  2026-12-23_220130.run\n",
      "2026-12-22 12:00:00  2026-12-22_120000.run: line 1: an outcome line wants",
      "2026-12-21 18:00:05  score  30000  cleared      0:41.8  2026-12-21_180005.run  (does not "
      "verify: check failed: the run ended cleared with score 13760",
      "2026-12-20 09:15:00  score  13760  cleared      0:41.8  2026-12-20_091500-2.run  * best\n",
      "2026-12-20 09:15:00  score  13760  cleared      0:41.8  2026-12-20_091500.run  * best\n",
  };
  std::string rows;
  for (size_t i = 1; i < got.size(); ++i) rows += got[i] + "\n";
  size_t at = 0;
  for (const char* row : expected) {
    const size_t found = rows.find(row, at);
    EXPECT_NE(found, std::string::npos) << row << "\nin\n" << rows;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(rows.find("  \\x1B[31mred.run  * best\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("  " + longName + "  * best\n"), std::string::npos) << rows;
  EXPECT_EQ(e.out.find('\x1b'), std::string::npos) << "a name drove the terminal";

  // A folder of runs that cannot be read is an error, not an empty list.
  fs::remove_all(folder);
  writeWholeFile(home / "voidskimmer" / "runs", "not a folder\n");
  const Exit unreadable = list();
  EXPECT_TRUE(unreadable.exited && unreadable.status == 1) << unreadable.describe();
  EXPECT_NE(unreadable.err.find("voidskimmer: cannot read the folder of runs '"), std::string::npos)
      << unreadable.err;
}

}  // namespace
}  // namespace vs::testing

namespace vs::testing {
namespace {

TEST(RunList, BadArgumentsAreOneLineWithTheUsage) {
  ScratchFolder here("run-arguments");
  // In turn: an unknown option, an option without its value, two modes at once, and a run file
  // that does not exist.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--watch"}, {"--runs", "--watch", "x.run"}, {"--watch", "missing.run"}}) {
    std::vector<std::string> argv{VS_GAME};
    argv.insert(argv.end(), args.begin(), args.end());
    const Exit e =
        runChild(argv, here.path(), std::chrono::seconds(30), {{"DISPLAY", std::nullopt}});
    EXPECT_TRUE(e.exited && e.status == 2) << args[0] << " " << e.describe();
    EXPECT_NE(e.err.find("usage: voidskimmer"), std::string::npos) << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;  // the usage on it
  }
}

}  // namespace
}  // namespace vs::testing
