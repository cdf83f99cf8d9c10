// Pixels, lines, box outlines and filled boxes.
#include <gtest/gtest.h>

#include <optional>

#include "display_fixture.h"
#include "machine/display_state.h"
#include "machine/graphics.h"

namespace vs::testing {
namespace {

using LinesTest = DisplayTest;

Pixels shifted(Pixels p, int dx, int dy) {
  for (auto& [x, y] : p) x += dx, y += dy;
  return p;
}

// The line moves to the next row or column as soon as its true position is a quarter pixel past
// the current one. From (0, 0) to (8, 1) the height is 0.125 at x = 1, which stays in row 0, and
// 0.25 at x = 2, which already goes to row 1.
TEST_F(LinesTest, LinePixelsTakeTheMinorStepAfterAQuarterPixel) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;  // relative to (100, 100)
  };
  const Case cases[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {0, 0, 8, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 3, 3, 0, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {0, 0, 3, -1, {{0, 0}, {1, -1}, {2, -1}, {3, -1}}},
      {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {2, 3, 2, 0, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
      {5, 5, 5, 5, {{5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    // Swapping the ends must not change the pixels. Walking (0, 0) - (4, 1) from its far end by
    // the same rule would light (3, 0) instead of (3, 1), so this fails if the walk simply starts
    // at the first point given.
    for (bool reversed : {false, true}) {
      clearScreen(d);
      if (reversed) {
        drawLine(d, 100 + c.x2, 100 + c.y2, 100 + c.x1, 100 + c.y1, 2);
      } else {
        drawLine(d, 100 + c.x1, 100 + c.y1, 100 + c.x2, 100 + c.y2, 2);
      }
      // The expected lists follow the line, not the screen: the one for (3, -1) starts in its
      // lower row. They need sorting before the comparison.
      EXPECT_EQ(litPixels(d), rowMajor(shifted(c.expected, 100, 100))) << "reversed " << reversed;
    }
  }
}

// The unclipped line, cut down to the viewport afterwards, is the reference for the clipped one.
// Restarting the walk at the viewport's edge would lose the fraction gathered on the way there and
// could shift pixels.
TEST_F(LinesTest, LineCrossingTheViewportIsWalkedFromItsTrueEnds) {
  struct Line {
    int x1, y1, x2, y2;
  };
  const Line lines[] = {{0, 12, 37, 21},  {5, 30, 25, 2},    {12, 0, 17, 40},
                        {18, 35, 13, -4}, {-40, 15, 60, 16}, {0, 0, 30, 30}};
  const PixelRect v{10, 10, 20, 20};
  for (const Line& l : lines) {
    SCOPED_TRACE(::testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
    // The viewport has to go first: clearScreen clears only the viewport while one is set, so
    // pixels of the previous line would survive outside it.
    resetViewport(d);
    clearScreen(d);
    // The shift by 100 keeps the whole reference line on the screen; the lines start as far left
    // as x = -40.
    drawPixelLine(d, l.x1 + 100, l.y1 + 100, l.x2 + 100, l.y2 + 100, 3);
    Pixels whole = litPixels(d);
    Pixels inside;
    for (const auto& [x, y] : whole) {
      if (x >= v.x1 + 100 && x <= v.x2 + 100 && y >= v.y1 + 100 && y <= v.y2 + 100) {
        inside.emplace_back(x, y);
      }
    }
    // Guards against a line that misses the viewport, for which two empty lists would agree and
    // prove nothing.
    ASSERT_FALSE(inside.empty());
    clearScreen(d);
    setViewport(d, v.x1 + 100, v.y1 + 100, v.x2 + 100, v.y2 + 100, std::nullopt, std::nullopt);
    drawPixelLine(d, l.x1 + 100, l.y1 + 100, l.x2 + 100, l.y2 + 100, 3);
    EXPECT_EQ(litPixels(d), inside);
  }
}

TEST_F(LinesTest, LinesFarOffTheScreenDrawOnlyTheirVisiblePart) {
  drawLine(d, -30000, 200, 30000, 200, 4);
  EXPECT_EQ(litPixels(d).size(), 640u);
  clearScreen(d);
  drawLine(d, -500, -500, -10, -10, 4);
  EXPECT_TRUE(litPixels(d).empty());
}

TEST_F(LinesTest, LineCursorsEndAtTheSecondPoint) {
  useGameWindow();
  // The logical cursor keeps the fractions while the pixel cursor is rounded: 320.25 * 639 / 640
  // is about 319.75, giving 320.
  drawLine(d, 120, 130, 420.25, 340.5, 5);
  EXPECT_EQ(d.pixelCursorX, 320);
  EXPECT_EQ(d.pixelCursorY, 240);
  EXPECT_FLOAT_EQ(d.logicalCursorX, 420.25f);
  EXPECT_FLOAT_EQ(d.logicalCursorY, 340.5f);
  EXPECT_EQ(d.turtleColour, 5);
}

TEST_F(LinesTest, BoxOutlineIncludesItsCorners) {
  // The corners are given lower right first. The outline is the same as for sorted corners, but
  // the cursor ends at the second point as passed, (10, 10).
  drawBox(d, 13, 12, 10, 10, 6);
  const Pixels expected = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {10, 11},
                           {13, 11}, {10, 12}, {11, 12}, {12, 12}, {13, 12}};
  EXPECT_EQ(litPixels(d), expected);
  EXPECT_EQ(d.pixelCursorX, 10);
  EXPECT_EQ(d.pixelCursorY, 10);
}

TEST_F(LinesTest, FillBoxPaintsOnlyInsideTheViewport) {
  useGameWindow();
  setViewport(d, 15, 25, 635, 465, std::nullopt, std::nullopt);
  // In pixels the box spans columns 0 to 30 and rows 25 to 465. The viewport starts at column 15,
  // which leaves 16 columns of 441 rows.
  fillBox(d, 100, 125, 130, 566, 2);
  const Pixels lit = litPixels(d);
  EXPECT_EQ(lit.size(), 16u * 441);
  EXPECT_EQ(lit.front(), (std::pair{15, 25}));
  EXPECT_EQ(lit.back(), (std::pair{30, 465}));
  EXPECT_EQ(d.pixelCursorX, 30);
  EXPECT_EQ(d.pixelCursorY, 465);
}

TEST_F(LinesTest, FillBoxEntirelyOutsideTheViewportPaintsNothing) {
  setViewport(d, 100, 100, 200, 200, std::nullopt, std::nullopt);
  fillBox(d, 10, 10, 50, 50, 2);
  // Corners in reverse order, so the cursor must end at x = 250, the second corner, although
  // nothing is painted.
  fillBox(d, 300, 150, 250, 160, 2);
  EXPECT_TRUE(litPixels(d).empty());
  EXPECT_EQ(d.pixelCursorX, 250);
}

TEST_F(LinesTest, PixelOutsideTheViewportStillMovesTheCursors) {
  useGameWindow();
  setViewport(d, 15, 25, 635, 465, std::nullopt, std::nullopt);
  // Any value other than 128 will do; it makes the reset by setPixel visible.
  d.turtleFractionX = 7;
  setPixel(d, 105, 130, 3);
  EXPECT_TRUE(litPixels(d).empty());
  EXPECT_EQ(d.pixelCursorX, 5);
  EXPECT_EQ(d.pixelCursorY, 30);
  EXPECT_FLOAT_EQ(d.logicalCursorX, 105);
  EXPECT_FLOAT_EQ(d.logicalCursorY, 130);
  EXPECT_EQ(d.turtleFractionX, 128);
  EXPECT_EQ(d.turtleColour, 3);
}

TEST_F(LinesTest, GetPixelReadsInsideTheViewportAndMinusOneOutside) {
  setViewport(d, 10, 10, 20, 20, std::nullopt, std::nullopt);
  setPixel(d, 12, 13, 9);
  // Outside the viewport this draws nothing and only parks the cursor at (5, 5), so that the last
  // check can tell whether reading moved it.
  setPixel(d, 5, 5, 0);
  EXPECT_EQ(getPixel(d, 12, 13), 9);
  EXPECT_EQ(getPixel(d, 14, 13), 0);
  EXPECT_EQ(getPixel(d, 9, 13), -1);
  EXPECT_EQ(getPixel(d, 12, 21), -1);
  EXPECT_EQ(getPixel(d, -3, 700), -1);
  EXPECT_EQ(d.pixelCursorX, 5);  // reading leaves the cursors alone
}

// Colours are capped, not reduced to their low four bits: masking would turn 200 into 8, 16 into 0
// and 99 into 3.
TEST_F(LinesTest, Mode12DrawsColoursAbove15As15) {
  setPixel(d, 1, 1, 200);
  drawLine(d, 3, 3, 5, 3, 16);
  fillBox(d, 7, 7, 8, 8, 99);
  EXPECT_EQ(getPixel(d, 1, 1), 15);
  EXPECT_EQ(getPixel(d, 4, 3), 15);
  EXPECT_EQ(getPixel(d, 8, 8), 15);
}

TEST_F(LinesTest, Mode13StoresAll256ColoursAndTakesFrameBufferStores) {
  setScreenMode(d, 13);
  setPixel(d, 319, 199, 200);
  EXPECT_EQ(getPixel(d, 319, 199), 200);
  // The offset is row * 320 + column, here column 7 of row 3. Offsets before the first or past the
  // last pixel are dropped, so just two pixels are lit at the end.
  pokeFrameBuffer(d, 7 + 320 * 3, 129);
  EXPECT_EQ(getPixel(d, 7, 3), 129);
  pokeFrameBuffer(d, 320 * 200, 5);  // past the screen: no pixel
  pokeFrameBuffer(d, -1, 5);
  EXPECT_EQ(litPixels(d).size(), 2u);
}

TEST_F(LinesTest, PixelCoordinatesBeyond16BitsOverflow) {
  EXPECT_EQ(errorOf([&] { setPixel(d, 40000, 0, 1); }), 6);
  // The first point is valid and only the second is out of range, yet no pixel may appear: both
  // ends are converted before drawing starts.
  EXPECT_EQ(errorOf([&] { drawLine(d, 0, 0, 0, -32769, 1); }), 6);
  EXPECT_TRUE(litPixels(d).empty());
}

}  // namespace
}  // namespace vs::testing
