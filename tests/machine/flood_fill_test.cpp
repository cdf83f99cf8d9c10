// Flood fill.
#include <gtest/gtest.h>

#include <optional>

#include "display_fixture.h"
#include "machine/display_state.h"
#include "machine/graphics.h"

namespace vs::testing {
namespace {

using FillTest = DisplayTest;

int countColour(const DisplayState& d, uint8_t colour) {
  int n = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) n += d.row(y)[x] == colour;
  }
  return n;
}

TEST_F(FillTest, FillsTheInsideOfAnOutlineAndStopsAtIt) {
  drawBox(d, 10, 10, 20, 20, 11);
  setPixel(d, 30, 30, 2);  // outside the outline
  paintRegion(d, 15, 15, 4, 11);
  EXPECT_EQ(countColour(d, 4), 9 * 9);
  for (int y = 11; y <= 19; ++y) {
    for (int x = 11; x <= 19; ++x) ASSERT_EQ(d.row(y)[x], 4);
  }
  EXPECT_EQ(countColour(d, 11), 40);
  EXPECT_EQ(getPixel(d, 30, 30), 2);
  EXPECT_EQ(d.pixelCursorX, 15);
  EXPECT_EQ(d.turtleColour, 4);
}

TEST_F(FillTest, ReachesEveryPocketOfAWindingRegion) {
  // A comb of teeth hanging from the top and standing on the bottom, so the
  // fill has to go down and up again and again.
  drawBox(d, 100, 100, 160, 140, 11);
  for (int x = 105; x < 160; x += 10) drawLine(d, x, 101, x, 130, 11);
  for (int x = 110; x < 160; x += 10) drawLine(d, x, 110, x, 139, 11);
  const int inside = 59 * 39 - 6 * 30 - 5 * 30;
  paintRegion(d, 101, 139, 4, 11);
  EXPECT_EQ(countColour(d, 4), inside);
  EXPECT_EQ(countColour(d, 0), 640 * 480 - inside - countColour(d, 11));
}

TEST_F(FillTest, StartOnTheBorderColourOrOutsideTheViewportPaintsNothing) {
  drawBox(d, 10, 10, 20, 20, 11);
  paintRegion(d, 10, 15, 4, 11);
  EXPECT_EQ(countColour(d, 4), 0);
  setViewport(d, 30, 30, 100, 100, std::nullopt, std::nullopt);
  paintRegion(d, 15, 15, 4, 11);
  EXPECT_EQ(countColour(d, 4), 0);
}

TEST_F(FillTest, ViewportBoundsTheRegion) {
  setViewport(d, 100, 100, 109, 104, std::nullopt, std::nullopt);
  paintRegion(d, 105, 102, 3, 11);
  EXPECT_EQ(countColour(d, 3), 10 * 5);
  EXPECT_EQ(getPixel(d, 100, 100), 3);
  resetViewport(d);
  EXPECT_EQ(getPixel(d, 99, 100), 0);
  EXPECT_EQ(getPixel(d, 100, 105), 0);
}

TEST_F(FillTest, RunAlreadyInThePaintColourDoesNotLeadFurther) {
  drawBox(d, 10, 10, 30, 30, 11);
  drawLine(d, 11, 20, 29, 20, 4);  // a whole run of the paint colour across the box
  paintRegion(d, 20, 15, 4, 11);
  EXPECT_EQ(getPixel(d, 20, 19), 4);
  EXPECT_EQ(getPixel(d, 20, 21), 0);

  // One pixel of another colour in that run lets the fill through.
  clearScreen(d);
  drawBox(d, 10, 10, 30, 30, 11);
  drawLine(d, 11, 20, 29, 20, 4);
  setPixel(d, 29, 20, 6);
  paintRegion(d, 20, 15, 4, 11);
  EXPECT_EQ(getPixel(d, 20, 29), 4);
  EXPECT_EQ(countColour(d, 4), 19 * 19);
}

TEST_F(FillTest, PaintingARegionItsOwnColourChangesNothing) {
  paintRegion(d, 320, 240, 0, 11);
  EXPECT_TRUE(litPixels(d).empty());
}

TEST_F(FillTest, WholeScreenFitsTheQueue) {
  paintRegion(d, 0, 0, 5, 11);
  EXPECT_EQ(countColour(d, 5), 640 * 480);
}

TEST_F(FillTest, ManyPendingRunsExhaustTheQueue) {
  // Every other row open, the rows between them open only at even columns:
  // each open row leaves hundreds of one-pixel runs pending.
  for (int y = 1; y < 480; y += 2) {
    for (int x = 1; x < 640; x += 2) d.row(y)[x] = 11;
  }
  EXPECT_EQ(errorOf([&] { paintRegion(d, 0, 0, 4, 11); }), 7);
}

TEST_F(FillTest, RelativeStartIsTakenFromTheLogicalCursor) {
  useGameWindow();
  drawBox(d, 200, 200, 230, 230, 11);
  paintRegionRelative(d, -5, -5, 4, 11);
  EXPECT_FLOAT_EQ(d.logicalCursorX, 225);
  EXPECT_FLOAT_EQ(d.logicalCursorY, 225);
  EXPECT_EQ(getPixel(d, 215, 215), 4);
  EXPECT_EQ(getPixel(d, 250, 250), 0);

  resetViewport(d);
  setScreenMode(d, 13);  // no window: pixel cursor plus the offset
  drawBox(d, 10, 10, 20, 20, 11);
  paintRegionRelative(d, -5, -5, 4, 11);
  EXPECT_EQ(d.pixelCursorX, 15);
  EXPECT_EQ(getPixel(d, 12, 12), 4);
}

}  // namespace
}  // namespace vs::testing
