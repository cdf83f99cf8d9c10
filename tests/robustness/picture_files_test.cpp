// Hostile title pictures: every file is either shown, exactly as its header
// places it, or the run ends on the error screen with 53 (missing) or 54
// (unreadable or malformed). The runner plays each in a folder of its own.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/folder_test.h"
#include "support/png_reading.h"

namespace vs::testing {
namespace {

constexpr int kShown = 0;

struct PictureCase {
  const char* file;  // in tests/data/pictures
  int outcome;       // kShown, or the error number of the error screen
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.file;
}

// Bytes of a picture file as the runner reads it.
std::string pictureBytes(const PictureCase& c) {
  return readWholeFile(fs::path(VS_TEST_DATA) / "pictures" / c.file);
}

// The 320x200 frame the file should leave: its bytes from the header's
// offset on, the rest of the frame black.
std::vector<uint8_t> expectedFrame(const std::string& file) {
  std::vector<uint8_t> frame(320 * 200, 0);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
  const size_t offset = byte(3) | byte(4) << 8;
  const size_t length = byte(5) | byte(6) << 8;
  for (size_t i = 0; i < length && offset + i < frame.size(); ++i) frame[offset + i] = byte(7 + i);
  return frame;
}

class PictureFiles : public FolderTest, public ::testing::WithParamInterface<PictureCase> {
 protected:
  // A picture that loads is on the screen at the end of the first tick,
  // outside the credit and flame rows; the title then runs on to the
  // banner's key wait.
  void expectShown(const std::vector<uint8_t>& frame) {
    ReplayRun first = replay({"--max-ticks", "1", "--dump", "dump"}, false);
    ASSERT_TRUE(first.exit.exited && first.exit.status == 4) << first.exit.describe();
    const IndexedPicture shown = readIndexedPng(dir_ / "dump/tick-000000.png");
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 200);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      if (y >= 150 && y <= 177) continue;  // flame, sparkle and credit line
      for (int x = 0; x < 320; ++x) {
        if (shown.at(x, y) != frame[static_cast<size_t>(x + 320 * y)] && ++wrong <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << shown.at(x, y)
                        << ", the file says " << int{frame[static_cast<size_t>(x + 320 * y)]};
        }
      }
    }
    EXPECT_EQ(wrong, 0);

    ReplayRun whole = replay({});
    ASSERT_TRUE(whole.exit.exited) << whole.exit.describe();
    EXPECT_EQ(whole.exit.status, 3) << "the banner waits for a key that never comes\n"
                                    << whole.exit.describe();
    EXPECT_GT(whole.phaseTick("banner"), whole.phaseTick("greyBox"));
    EXPECT_EQ(whole.records("waitKey").size(), 1u);
  }

  // The load fails at once: the error screen shows `code`, and its key ends
  // the run with status 1.
  void expectErrorScreen(int code) {
    writeKeys("5 Enter\n");
    ReplayRun r = replay({});
    ASSERT_TRUE(r.exit.exited) << r.exit.describe();
    EXPECT_EQ(r.exit.status, 1) << r.exit.describe();
    EXPECT_EQ(r.end()["screen"], "error");
    EXPECT_EQ(r.end()["errorCode"], code);
    EXPECT_EQ(r.end()["tick"], 5);
    EXPECT_EQ(r.phaseTick("sparkle"), -1) << "the title goes no further than the load";
  }
};

TEST_P(PictureFiles, EndAsTheirHeaderSays) {
  const PictureCase& c = GetParam();
  const std::string bytes = pictureBytes(c);
  writeWholeFile(dir_ / "vskim.vsk", bytes);
  if (c.outcome == kShown) {
    expectShown(expectedFrame(bytes));
  } else {
    expectErrorScreen(c.outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, PictureFiles,
    ::testing::Values(PictureCase{"empty.vsk", 54}, PictureCase{"header-1-byte.vsk", 54},
                      PictureCase{"header-2-bytes.vsk", 54}, PictureCase{"header-3-bytes.vsk", 54},
                      PictureCase{"header-4-bytes.vsk", 54}, PictureCase{"header-5-bytes.vsk", 54},
                      PictureCase{"header-6-bytes.vsk", 54},
                      // 1000 bytes announced, 999 there.
                      PictureCase{"length-beyond-file.vsk", 54},
                      // Only the frame buffer's segment 0xA000 loads.
                      PictureCase{"other-segment.vsk", 54}, PictureCase{"segment-zero.vsk", 54},
                      // A black picture.
                      PictureCase{"header-only.vsk", kShown},
                      // 300 bytes from 63900: the last 100 pixels, the rest off-screen.
                      PictureCase{"length-beyond-picture.vsk", kShown},
                      // From 0xFFF0 past the segment's end: all off-screen, nothing wraps
                      // round to the top of the picture.
                      PictureCase{"offset-near-ffff.vsk", kShown},
                      // Bytes after the announced length are not read.
                      PictureCase{"trailing-bytes.vsk", kShown},
                      // The marker byte is not looked at.
                      PictureCase{"other-marker.vsk", kShown}),
    [](const ::testing::TestParamInfo<PictureCase>& p) {
      std::string name = p.param.file;
      name = name.substr(0, name.find('.'));
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

using PictureFilesMadeAtTestTime = PictureFiles;

TEST_F(PictureFilesMadeAtTestTime, TheLongestLengthFromTheLastOffsetIsAllOffScreen) {
  std::string bytes("\xFD\x00\xA0\xFF\xFF\xFF\xFF", 7);
  bytes.append(0xFFFF, '\x2A');
  writeWholeFile(dir_ / "vskim.vsk", bytes);
  expectShown(std::vector<uint8_t>(320 * 200, 0));
}

TEST_F(PictureFilesMadeAtTestTime, TheGamesOwnPictureIsShown) {
  const std::string bytes = readWholeFile(VS_TITLE_PICTURE);
  ASSERT_GE(bytes.size(), 7u + 64000u);
  writeWholeFile(dir_ / "vskim.vsk", bytes);
  expectShown(expectedFrame(bytes));
}

TEST_F(PictureFilesMadeAtTestTime, ADirectoryInItsPlaceIsUnreadable) {
  fs::create_directory(dir_ / "vskim.vsk");
  expectErrorScreen(54);
}

TEST_F(PictureFilesMadeAtTestTime, LinksToNothingAreMissingAndLoopsUnreadable) {
  fs::create_symlink("nowhere.vsk", dir_ / "vskim.vsk");
  expectErrorScreen(53);
  fs::remove(dir_ / "vskim.vsk");
  fs::create_symlink("vskim.vsk", dir_ / "vskim.vsk");  // a link to itself
  expectErrorScreen(54);
}

TEST_F(PictureFilesMadeAtTestTime, AFileWithoutReadPermissionIsUnreadable) {
  withTitlePicture();
  fs::permissions(dir_ / "vskim.vsk", fs::perms::none);
  if (::geteuid() != 0) {
    expectErrorScreen(54);
    return;
  }
  // Permissions do not stop root: the runner runs as the unprivileged user
  // instead, when the build can be reached by it.
  if (!onPath("setpriv")) GTEST_SKIP() << "running as root without setpriv";
  fs::permissions(dir_, fs::perms::all);
  writeKeys("5 Enter\n");
  fs::permissions(dir_ / "keys.txt", fs::perms::all);
  const Exit e = runChild({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", VS_REPLAY,
                           "--keys", "keys.txt", "--trace", "trace.jsonl"},
                          dir_, std::chrono::minutes(1));
  if (e.exited && e.status == 127) GTEST_SKIP() << "the unprivileged user cannot start the runner";
  ASSERT_TRUE(e.exited) << e.describe();
  EXPECT_EQ(e.status, 1) << e.describe();
  const Trace trace = Trace::read(dir_ / "trace.jsonl");
  ASSERT_FALSE(trace.all().empty()) << e.describe();
  const nlohmann::json& end = trace.all().back();
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["errorCode"], 54);
}

}  // namespace
}  // namespace vs::testing
