// Whole runs from the title to the closing screen on the headless runner.
#include "support/folder_test.h"

namespace vs::testing {
namespace {

class WholeRun : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    withTitlePicture();
  }
  static std::vector<std::pair<std::string, int>> phases(const ReplayRun& r) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& t : r.records("title")) out.emplace_back(t["phase"], t["tick"]);
    return out;
  }
};

TEST_F(WholeRun, TitlePhasesKeepTheirPace) {
  // 'x' during the flame is read and dropped; the flame burns on.
  writeKeys("5 x\n300 Enter\n400 Esc\n410 Enter\n");
  ReplayRun r = replay({});
  ASSERT_EQ(r.status, 0) << r.output;
  // The flame's 89 passes each end on a clock tick; the scroll takes one tick
  // a line; the pause 36 ticks; the grey box 103 boxes at 70 a second.
  const std::vector<std::pair<std::string, int>> expected = {{"picture", 0},   {"sparkle", 0},
                                                             {"flame", 0},     {"scroll", 88},
                                                             {"greyBox", 149}, {"banner", 175}};
  EXPECT_EQ(phases(r), expected);
  ASSERT_EQ(r.records("waitKey").size(), 1u);
  EXPECT_EQ(r.records("waitKey")[0]["tick"], 175);
  EXPECT_EQ(r.records("initWorld")[0]["keyPressed"], "");  // the flame's last poll found nothing
  // The doors open over 79 frames once the key arrives.
  const auto doors = r.records("doors");
  ASSERT_EQ(doors.size(), 79u);
  EXPECT_EQ(doors.front()["tick"], 300);
  EXPECT_EQ(doors.back()["leftEdge"], 16);
  EXPECT_EQ(doors.back()["rightEdge"], 636);
  EXPECT_EQ(doors.back()["shipY"], 450 - 79);
  ASSERT_FALSE(r.records("frame").empty());
  EXPECT_EQ(r.records("frame").front()["tick"], 379);
}

TEST_F(WholeRun, EnterCutsTheFlameShort) {
  writeKeys("10 Enter\n200 Enter\n300 Esc\n310 Enter\n");
  ReplayRun r = replay({});
  ASSERT_EQ(r.status, 0) << r.output;
  const auto p = phases(r);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[3], (std::pair<std::string, int>{"scroll", 10}));
  EXPECT_EQ(r.records("initWorld")[0]["keyPressed"], "\r");
  EXPECT_EQ(r.records("waitKey")[0]["tick"], 10 + 61 + 26);
}

}  // namespace
}  // namespace vs::testing
