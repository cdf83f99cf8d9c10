// The headless runner under hostile arguments, failing writes and signals:
// it refuses before it writes anything, never leaves a half file under a
// final name, and its exit status tells the truth.
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "support/folder_test.h"

namespace vs::testing {
namespace {

constexpr int kStatusBadArguments = 2;
constexpr int kStatusWriteFailed = 6;

// True when the whole file decodes as a PNG.
bool wholePng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

class RunnerFiles : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    withTitlePicture();
  }

  Exit runner(std::vector<std::string> args,
              std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    args.insert(args.begin(), VS_REPLAY);
    return runChild(args, dir_, limit);
  }

  // Temporary files the runner left anywhere in the test's folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, ec); it != fs::end(it);
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(".vsr-", 0) == 0) out.push_back(it->path().string());
    }
    return out;
  }

  // Every tick picture in `folder` decodes whole, and final.png is there.
  void expectWholePictures(const fs::path& folder) {
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".png") continue;
      ++pictures;
      EXPECT_TRUE(wholePng(entry.path())) << entry.path();
    }
    EXPECT_GT(pictures, 0) << folder;
  }

  // The trace: every line valid JSON, the last one the end record.
  std::vector<nlohmann::json> readTrace(const fs::path& path) {
    std::vector<nlohmann::json> records;
    const std::string text = readWholeFile(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the trace ends inside a line";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
      EXPECT_FALSE(record.is_discarded()) << line.substr(0, 200);
      records.push_back(std::move(record));
    }
    return records;
  }
};

TEST_F(RunnerFiles, RefusedArgumentsAndPathsWriteNothing) {
  const std::string keys = "200 Enter\n320 Esc\n330 Enter\n";
  writeKeys(keys);
  writeWholeFile(dir_ / "old.jsonl", "an old trace\n");
  writeWholeFile(dir_ / "bad.keys", "10 Enter\nsoon Esc\n");
  fs::create_hard_link(dir_ / "keys.txt", dir_ / "keys-link.txt");
  fs::create_symlink("loop", dir_ / "loop");
  fs::create_directories(dir_ / "sub");
  fs::create_symlink("vskim.vsk", dir_ / "picture-link");
  const std::string picture = readWholeFile(dir_ / "vskim.vsk");

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--keys", ""}, "bad --keys ''"},
      {{"--trace", ""}, "bad --trace ''"},
      {{"--dump", ""}, "bad --dump ''"},
      {{"--trace", "old.jsonl", "--max-ticks"}, "--max-ticks needs a value"},
      {{"--trace", "old.jsonl", "--frobnicate"}, "unknown argument '--frobnicate'"},
      {{"--trace", "old.jsonl", "--max-ticks", "-3"}, "bad --max-ticks '-3'"},
      {{"--trace", "old.jsonl", "--clock", " 1:00:00.00"}, "bad --clock ' 1:00:00.00'"},
      {{"--trace", "old.jsonl", "--clock", "+1:00:00.00"}, "bad --clock"},
      {{"--trace", "old.jsonl", "--clock", "12:00:00.+5"}, "bad --clock"},
      {{"--trace", "old.jsonl", "--clock", "24:00:00.00"}, "bad --clock"},
      {{"--trace", "old.jsonl", "--dump", "d", "--dump-every", "0"}, "bad --dump-every '0'"},
      {{"--trace", "old.jsonl", "--dump-from", "5"}, "need --dump"},
      {{"--trace", "old.jsonl", "--keys", "absent.keys"},
       "cannot read the key script 'absent.keys': No such file or directory"},
      {{"--trace", "old.jsonl", "--keys", "."}, "the key script '.' is a folder"},
      {{"--trace", "old.jsonl", "--keys", "bad.keys"}, "line 2: 'soon' is not a tick number"},
      {{"--keys", "keys.txt", "--trace", "keys.txt"}, "is the key script"},
      {{"--keys", "keys.txt", "--trace", "keys-link.txt"}, "is the key script"},
      {{"--trace", "vskim.vsk"}, "is the title picture"},
      {{"--trace", "sub/../vskim.vsk"}, "is the title picture"},
      {{"--trace", "picture-link"}, "is the title picture"},
      {{"--trace", "."}, "the trace '.' is a folder"},
      {{"--trace", "missing/t.jsonl"}, "the trace's folder 'missing' is not there"},
      {{"--trace", "d/t.jsonl", "--dump", "e"}, "the trace's folder 'd' is not there"},
      {{"--trace", "old.jsonl", "--dump", "keys.txt"}, "the dump folder 'keys.txt' is a file"},
      {{"--trace", "old.jsonl", "--dump", "loop/d"},
       "cannot make the dump folder 'loop/d': Too many levels of symbolic links"},
      {{"--trace", "old.jsonl", "--dump", std::string(300, 'd')}, "File name too long"},
      // A trace that cannot be made leaves no dump folder behind.
      {{"--trace", "/proc/version", "--dump", "d"}, "cannot write '/proc/version'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    const Exit e = runner(c.args);
    EXPECT_TRUE(e.exited && e.status == kStatusBadArguments) << shown << e.describe();
    EXPECT_NE(e.err.find("voidskimmer-replay: "), std::string::npos) << shown << e.err;
    EXPECT_NE(e.err.find(c.says), std::string::npos) << shown << e.err;
    EXPECT_EQ(readWholeFile(dir_ / "old.jsonl"), "an old trace\n") << shown;
    EXPECT_EQ(readWholeFile(dir_ / "keys.txt"), keys) << shown;
    EXPECT_EQ(readWholeFile(dir_ / "vskim.vsk"), picture) << shown;
    EXPECT_FALSE(fs::exists(dir_ / "d")) << shown;
    EXPECT_FALSE(fs::exists(dir_ / "e")) << shown;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << shown;
  }
}

TEST_F(RunnerFiles, TraceInTheDumpFolderAndAZeroTickLimit) {
  writeKeys("200 Enter\n320 Esc\n330 Enter\n");
  Exit e =
      runner({"--keys", "keys.txt", "--dump", "out/pictures", "--trace", "out/pictures/t.jsonl"});
  ASSERT_TRUE(e.exited && e.status == 0) << e.describe();
  EXPECT_EQ(readTrace(dir_ / "out/pictures/t.jsonl").back()["screen"], "game over");
  EXPECT_TRUE(fs::exists(dir_ / "out/pictures/tick-000329.png"));

  // A limit of no ticks stops the run at its first wait, at tick 0.
  e = runner({"--keys", "keys.txt", "--dump", "zero", "--trace", "zero.jsonl", "--max-ticks", "0"});
  EXPECT_TRUE(e.exited && e.status == 4) << e.describe();
  const auto trace = readTrace(dir_ / "zero.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["event"], "end");
  EXPECT_EQ(trace.back()["tick"], 0);
  EXPECT_EQ(trace.back()["screen"], "tick limit");
  EXPECT_FALSE(fs::exists(dir_ / "zero/tick-000000.png"));
  EXPECT_TRUE(wholePng(dir_ / "zero/final.png"));
}

TEST_F(RunnerFiles, KeyScriptLinesAreBoundedAndQuotedShortAndPrintable) {
  // A line of exactly the bound is read; one byte more is refused, by number.
  const std::string longest = "# " + std::string(4094, 'x') + "\n";
  writeWholeFile(dir_ / "longest.keys", "10 Enter\n" + longest);
  Exit e = runner({"--keys", "longest.keys", "--max-ticks", "20"});
  EXPECT_TRUE(e.exited && e.status == 4) << e.describe();
  writeWholeFile(dir_ / "long.keys", "10 Enter\n\n# " + std::string(4095, 'x') + "\n");
  e = runner({"--keys", "long.keys"});
  EXPECT_TRUE(e.exited && e.status == kStatusBadArguments) << e.describe();
  EXPECT_NE(e.err.find("line 3: longer than 4096 bytes"), std::string::npos) << e.err;

  // An endless line ends at the bound, at once and in little memory.
  e = runner({"--keys", "/dev/zero"}, std::chrono::seconds(20));
  EXPECT_TRUE(e.exited && e.status == kStatusBadArguments) << e.describe();
  EXPECT_NE(e.err.find("line 1: longer than 4096 bytes"), std::string::npos) << e.err;
  EXPECT_LT(e.peakRssKb, 64 * 1024);

  // Junk is shown as a short excerpt, escaped: a NUL does not cut the
  // message, and no control byte reaches the terminal.
  writeWholeFile(dir_ / "junk.keys",
                 std::string("10 \x1b[31mred\0after", 17) + std::string(3000, 'w') + "\n");
  e = runner({"--keys", "junk.keys"});
  EXPECT_TRUE(e.exited && e.status == kStatusBadArguments) << e.describe();
  EXPECT_NE(e.err.find("line 1: unknown key '\\x1B[31mred\\x00after"), std::string::npos) << e.err;
  EXPECT_LT(e.err.size(), 400u) << e.err;
  for (char c : e.err) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c) << " in " << e.err;
  }
}

// A disk that fills up during the run: a small file system of its own in a
// private mount namespace where the machine allows one; and, everywhere, a
// limit on the size of each file the runner writes.
TEST_F(RunnerFiles, AFullDiskEndsTheRunWithStatus6AndNoHalfFiles) {
  writeKeys("200 Enter\n320 Esc\n330 Enter\n");
  const std::string run =
      "\"$REPLAY\" --keys keys.txt --trace trace.jsonl --dump dump"
      " > \"$RESULT/out.txt\" 2> \"$RESULT/err.txt\"; echo $? > \"$RESULT/status\"";
  struct Disk {
    std::string name;
    std::vector<std::string> argv;
    std::string reason;
  };
  std::vector<Disk> disks;
  if (runChild({"unshare", "-m", "true"}, dir_, std::chrono::seconds(20)).status == 0) {
    // The picture and the script take 70 kB of the 256 kB.
    disks.push_back(
        {"tmpfs",
         {"unshare", "-m", "sh", "-c",
          "set -e; mount -t tmpfs -o size=256k vs-full \"$DISK\";"
          " cp vskim.vsk keys.txt \"$DISK\"; printf 'an old trace\\n' > \"$DISK/trace.jsonl\";"
          " cd \"$DISK\"; set +e; " +
              run + "; cp -a . \"$RESULT/\""},
         "No space left on device"});
  }
  // 200 blocks (of 512 or 1024 bytes, as the shell counts) hold every
  // picture (at most 56 kB) but not the trace (260 kB).
  disks.push_back({"ulimit",
                   {"sh", "-c",
                    "printf 'an old trace\\n' > \"$RESULT/trace.jsonl\";"
                    " cp vskim.vsk keys.txt \"$RESULT\"; cd \"$RESULT\"; ulimit -f 200; " +
                        run},
                   "File too large"});
  RecordProperty("fileSystems",
                 disks.size() == 2 ? "tmpfs of 256 kB, ulimit -f 200" : "ulimit -f 200");
  for (const Disk& disk : disks) {
    SCOPED_TRACE(disk.name);
    const fs::path result = dir_ / ("result-" + disk.name);
    fs::create_directories(dir_ / "disk");
    fs::create_directories(result);
    const Exit shell = runChild(
        disk.argv, dir_, std::chrono::minutes(2),
        {{"REPLAY", VS_REPLAY}, {"DISK", (dir_ / "disk").string()}, {"RESULT", result.string()}});
    ASSERT_TRUE(shell.exited) << shell.describe();
    const std::string err = readWholeFile(result / "err.txt");
    EXPECT_EQ(readWholeFile(result / "status"), std::to_string(kStatusWriteFailed) + "\n") << err;
    // "cannot write 'NAME': REASON", naming a file of the run.
    const std::string says = "voidskimmer-replay: cannot write '";
    const size_t at = err.find(says);
    ASSERT_NE(at, std::string::npos) << err;
    const size_t nameEnd = err.find("': " + disk.reason + "\n", at);
    ASSERT_NE(nameEnd, std::string::npos) << err;
    EXPECT_GT(nameEnd, at + says.size()) << err;
    EXPECT_NE(readWholeFile(result / "out.txt").find("could not be written"), std::string::npos);
    // The old trace stays as it was, or, when a picture failed first, a whole
    // new one says how the run ended; every picture there is whole.
    const std::string trace = readWholeFile(result / "trace.jsonl");
    if (trace != "an old trace\n") {
      const auto records = readTrace(result / "trace.jsonl");
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(records.back()["status"], kStatusWriteFailed);
      EXPECT_EQ(records.back()["screen"], "write failed");
    }
    expectWholePictures(result / "dump");
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(RunnerFiles, AFullDeviceAsTheTraceIsStatus6) {
  writeKeys("200 Enter\n320 Esc\n330 Enter\n");
  const Exit e = runner({"--keys", "keys.txt", "--trace", "/dev/full"});
  EXPECT_TRUE(e.exited && e.status == kStatusWriteFailed) << e.describe();
  EXPECT_NE(e.err.find("cannot write '/dev/full': No space left on device"), std::string::npos)
      << e.err;
}

// Each stopping signal in the middle of a dumped run: the run ends at the
// next tick with the trace whole and an end record naming the signal, every
// picture whole, and the status 128 + the signal.
TEST_F(RunnerFiles, SignalsEndTheRunWithEverythingWritten) {
  writeKeys("10000000 Enter\n");
  for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
           {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}}) {
    fs::remove_all(dir_ / "dump");
    fs::remove(dir_ / "trace.jsonl");
    Child child({VS_REPLAY, "--keys", "keys.txt", "--trace", "trace.jsonl", "--dump", "dump"},
                dir_);
    // Into the banner's key wait, well past the title's pictures.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(dir_ / "dump/tick-000200.png") && child.running() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(child.running()) << name << ": the run ended before the signal";
    ::kill(child.pid(), signal);
    const Exit e = child.wait(std::chrono::minutes(1));
    ASSERT_TRUE(e.exited) << name << ": " << e.describe();
    EXPECT_EQ(e.status, 128 + signal) << name;
    EXPECT_NE(e.out.find("stopped by " + name + " at tick"), std::string::npos) << e.out;
    const auto trace = readTrace(dir_ / "trace.jsonl");
    ASSERT_FALSE(trace.empty()) << name;
    const nlohmann::json end = trace.back();
    EXPECT_EQ(end["event"], "end") << name;
    EXPECT_EQ(end["signal"], name);
    EXPECT_EQ(end["screen"], "signal");
    EXPECT_EQ(end["status"], 128 + signal);
    // Every tick up to the last one has its picture.
    const int lastTick = end["tick"];
    EXPECT_GE(lastTick, 200);
    char last[32];
    std::snprintf(last, sizeof last, "dump/tick-%06d.png", lastTick);
    EXPECT_TRUE(fs::exists(dir_ / last)) << last;
    std::snprintf(last, sizeof last, "dump/tick-%06d.png", lastTick + 1);
    EXPECT_FALSE(fs::exists(dir_ / last)) << last;
    EXPECT_TRUE(wholePng(dir_ / "dump/final.png"));
    expectWholePictures(dir_ / "dump");
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << name;
  }
}

// Past tick 999999 the names grow a digit, the ones written before too, so
// that they keep sorting.
TEST_F(RunnerFiles, DumpNamesKeepSortingPastAMillionTicks) {
  writeKeys("1000001 Enter\n1000100 Esc\n1000110 Enter\n");
  const Exit e = runner(
      {"--keys", "keys.txt", "--dump", "dump", "--dump-from", "999997", "--dump-every", "2"});
  ASSERT_TRUE(e.exited && e.status == 0) << e.describe();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "dump")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tick-", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "tick-0999997.png");
  EXPECT_EQ(names[1], "tick-0999999.png");
  EXPECT_EQ(names[2], "tick-1000001.png");
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(names[i].size(), std::string("tick-0999997.png").size()) << names[i];
    EXPECT_EQ(std::stoll(names[i].substr(5, 7)), 999997 + 2 * static_cast<long long>(i));
  }
}

}  // namespace
}  // namespace vs::testing
