// The copy of the screen the window last showed: where the screen differs
// from it, row by row, and taking only those parts in.
#include "platform/shared/shown_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/graphics.h"

namespace vs {
namespace {

using Span = PictureScaler::Span;

TEST(ShownScreen, FindsTheChangedColumnsOfEachRowAndTakesOnlyThem) {
  DisplayState d;
  setScreenMode(d, 12);
  ShownScreen shown;
  std::vector<Span> rows;
  bool whole = false;
  ASSERT_TRUE(shown.changes(d, rows, whole));  // nothing shown yet
  EXPECT_TRUE(whole);
  ASSERT_EQ(rows.size(), 480u);
  shown.take(d, rows, whole);
  EXPECT_FALSE(shown.changes(d, rows, whole));

  d.frameBuffer[10 * 640 + 5] = 3;
  d.frameBuffer[10 * 640 + 7] = 4;  // one span from the first change to the last
  d.frameBuffer[479 * 640 + 639] = 1;
  ASSERT_TRUE(shown.changes(d, rows, whole));
  EXPECT_FALSE(whole);
  for (size_t y = 0; y < rows.size(); ++y) {
    const Span expected = y == 10 ? Span{5, 8} : y == 479 ? Span{639, 640} : Span{};
    EXPECT_EQ(rows[y].first, expected.first) << y;
    EXPECT_EQ(rows[y].end, expected.end) << y;
  }
  shown.take(d, rows, whole);
  EXPECT_FALSE(shown.changes(d, rows, whole));

  // Another palette or mode is a change of everything.
  writeDacEntry(d, 3, 1, 2, 3);
  EXPECT_TRUE(shown.changes(d, rows, whole));
  EXPECT_TRUE(whole);
}

TEST(ShownScreen, ATextRowIsItsSixteenPictureRows) {
  DisplayState d;
  setScreenMode(d, 0);
  ShownScreen shown;
  std::vector<Span> rows;
  bool whole = false;
  shown.changes(d, rows, whole);
  shown.take(d, rows, whole);
  d.textGrid[2 * 80 + 79] = TextCell{'x', 7};
  ASSERT_TRUE(shown.changes(d, rows, whole));
  ASSERT_EQ(rows.size(), 400u);
  for (size_t y = 0; y < rows.size(); ++y) EXPECT_EQ(rows[y].empty(), y < 32 || y >= 48) << y;
  shown.take(d, rows, whole);
  EXPECT_FALSE(shown.changes(d, rows, whole));
}

}  // namespace
}  // namespace vs
