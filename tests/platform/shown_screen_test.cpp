// The copy of the screen the window last showed: where the screen differs
// from it, run by run in each row, and taking only those parts in.
#include "platform/shared/shown_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "machine/graphics.h"
#include "support/scribble.h"

namespace vs {

void PrintTo(const Span& s, std::ostream* o) {
  *o << "[" << s.first << "," << s.end << ")";
}

namespace {

constexpr int kGap = ShownScreen::kJoinedGap;

std::vector<Span> spansOf(const ChangedSpans& rows, int y) {
  const std::span<const Span> r = rows.row(y);
  return {r.begin(), r.end()};
}

// The runs of a row found pixel by pixel: differing pixels with fewer than
// kJoinedGap equal ones between them belong to one.
std::vector<Span> runsByPixel(const uint8_t* a, const uint8_t* b, int n) {
  std::vector<Span> runs;
  for (int x = 0; x < n; ++x) {
    if (a[x] == b[x]) continue;
    if (!runs.empty() && x - runs.back().end < kGap) {
      runs.back().end = x + 1;
    } else {
      runs.push_back({x, x + 1});
    }
  }
  return runs;
}

TEST(ShownScreen, FindsTheChangedRunsOfEachRowAndTakesOnlyThem) {
  struct Case {
    const char* what;
    std::vector<int> changed;  // columns of row 10 changed
    std::vector<Span> runs;
  } cases[] = {
      {"two pixels close together", {5, 7}, {{5, 8}}},
      {"both edges of the row", {0, 639}, {{0, 1}, {639, 640}}},
      {"a gap just under the joined one", {100, 100 + kGap}, {{100, 101 + kGap}}},
      {"a gap just at the joined one", {100, 101 + kGap}, {{100, 101}, {101 + kGap, 102 + kGap}}},
      {"three apart", {10, 11, 12, 200, 400, 410}, {{10, 13}, {200, 201}, {400, 411}}},
      {"across a word's end", {7, 8}, {{7, 9}}},
      {"the row's last word", {633, 639}, {{633, 640}}},
  };
  DisplayState d;
  setScreenMode(d, 12);
  ShownScreen shown;
  ChangedSpans rows;
  bool whole = false;
  ASSERT_TRUE(shown.changes(d, rows, whole));  // nothing shown yet
  EXPECT_TRUE(whole);
  ASSERT_EQ(rows.rows(), 480);
  EXPECT_EQ(spansOf(rows, 479), (std::vector<Span>{{0, 640}}));
  shown.take(d, rows, whole);
  EXPECT_FALSE(shown.changes(d, rows, whole));

  for (const Case& c : cases) {
    for (const int x : c.changed) d.frameBuffer[10 * 640 + static_cast<size_t>(x)] ^= 5;
    d.frameBuffer[479 * 640 + 639] ^= 1;
    ASSERT_TRUE(shown.changes(d, rows, whole)) << c.what;
    EXPECT_FALSE(whole);
    for (int y = 0; y < 480; ++y) {
      const std::vector<Span> expected = y == 10    ? c.runs
                                         : y == 479 ? std::vector<Span>{{639, 640}}
                                                    : std::vector<Span>{};
      EXPECT_EQ(spansOf(rows, y), expected) << c.what << ", row " << y;
      EXPECT_EQ(rows.changed(y), !expected.empty()) << c.what << ", row " << y;
    }
    shown.take(d, rows, whole);
    EXPECT_FALSE(shown.changes(d, rows, whole)) << c.what;
  }

  // Another palette or mode is a change of everything.
  writeDacEntry(d, 3, 1, 2, 3);
  EXPECT_TRUE(shown.changes(d, rows, whole));
  EXPECT_TRUE(whole);
  EXPECT_EQ(spansOf(rows, 200), (std::vector<Span>{{0, 640}}));
}

// Random sparse changes in both graphics modes: the runs found eight pixels
// at a time are those found pixel by pixel, and taking them in leaves
// nothing different.
TEST(ShownScreen, RunsOfRandomChangesAreThoseFoundPixelByPixel) {
  std::mt19937 random(12);
  for (const int mode : {12, 13}) {
    DisplayState d;
    setScreenMode(d, mode);
    const int width = d.width, height = d.height;
    ShownScreen shown;
    shown.take(d);
    ChangedSpans rows;
    bool whole = false;
    for (int round = 0; round < 20; ++round) {
      const DisplayState before = d;
      // Mostly short runs, some single pixels, a few long ones.
      testing::scribble(d, random, 3000, 40);
      ASSERT_EQ(shown.changes(d, rows, whole), d.frameBuffer != before.frameBuffer);
      ASSERT_FALSE(whole);
      for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * width;
        ASSERT_EQ(spansOf(rows, y),
                  runsByPixel(d.frameBuffer.data() + at, before.frameBuffer.data() + at, width))
            << "mode " << mode << ", round " << round << ", row " << y;
      }
      shown.take(d, rows, whole);
      ASSERT_FALSE(shown.changes(d, rows, whole)) << "mode " << mode << ", round " << round;
    }
  }
}

TEST(ShownScreen, ATextRowIsItsSixteenPictureRows) {
  DisplayState d;
  setScreenMode(d, 0);
  ShownScreen shown;
  ChangedSpans rows;
  bool whole = false;
  shown.changes(d, rows, whole);
  shown.take(d, rows, whole);
  d.textGrid[2 * 80 + 79] = TextCell{'x', 7};
  ASSERT_TRUE(shown.changes(d, rows, whole));
  ASSERT_EQ(rows.rows(), 400);
  for (int y = 0; y < rows.rows(); ++y) {
    const std::vector<Span> expected =
        y >= 32 && y < 48 ? std::vector<Span>{{0, 640}} : std::vector<Span>{};
    EXPECT_EQ(spansOf(rows, y), expected) << y;
  }
  shown.take(d, rows, whole);
  EXPECT_FALSE(shown.changes(d, rows, whole));
}

}  // namespace
}  // namespace vs
