// Circle outlines.
#include <gtest/gtest.h>

#include <optional>

#include "display_fixture.h"
#include "machine/display_state.h"
#include "machine/graphics.h"

namespace vs::testing {
namespace {

using CircleTest = DisplayTest;

// Sorted after the shift because litPixels lists the screen row by row and the two vectors are
// compared element by element.
Pixels around(int cx, int cy, const Pixels& offsets) {
  Pixels p;
  for (const auto& [x, y] : offsets) p.emplace_back(cx + x, cy + y);
  return rowMajor(p);
}

const Pixels kCentre = {{0, 0}};
const Pixels kFourNeighbours = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
const Pixels kRadiusTwo = {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 0},
                           {2, 0},   {-2, 1}, {2, 1},  {-1, 2},  {0, 2},  {1, 2}};

// The radius ends up as whole pixels: 0.5 still draws only the centre, while 0.75 and 1.25 both
// draw radius 1. The cursors must finish at the centre, not on the outline.
TEST_F(CircleTest, SmallRadiiThroughTheGameWindow) {
  useGameWindow();
  struct Case {
    double radius;
    const Pixels& offsets;
  };
  for (const Case c :
       {Case{0, kCentre}, Case{0.25, kCentre}, Case{0.5, kCentre}, Case{0.75, kFourNeighbours},
        Case{1, kFourNeighbours}, Case{1.25, kFourNeighbours}, Case{2, kRadiusTwo}}) {
    SCOPED_TRACE(c.radius);
    clearScreen(d);
    // Exact arithmetic gives halves here, 320 * 639 / 640 = 319.5 and 240 * 479 / 480 = 239.5, so
    // the expected pixel depends on the precision of the window's scale.
    drawCircle(d, 420, 340, c.radius, 12);  // pixel (319, 240)
    EXPECT_EQ(litPixels(d), around(319, 240, c.offsets));
    EXPECT_EQ(d.pixelCursorX, 319);
    EXPECT_EQ(d.pixelCursorY, 240);
    EXPECT_EQ(d.turtleColour, 12);
  }
}

TEST_F(CircleTest, MidRadiiTakeTheMidpointSteps) {
  struct Case {
    int radius;
    Pixels octant;  // from (r, 0) up to the diagonal
  };
  const Case cases[] = {
      {5, {{5, 0}, {5, 1}, {5, 2}, {4, 3}, {3, 4}}},
      {6, {{6, 0}, {6, 1}, {6, 2}, {5, 3}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Pixels ring;
    // Swapping the coordinates and flipping both signs turns one octant into the whole ring: (5,
    // 1) yields eight pixels. Points on an axis or on the diagonal come out more than once.
    for (const auto& [x, y] : c.octant) {
      for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
        for (int sx : {-1, 1}) {
          for (int sy : {-1, 1}) ring.emplace_back(200 + sx * px, 200 + sy * py);
        }
      }
    }
    // std::unique drops only adjacent duplicates, hence the sort; rowMajor restores screen order
    // below.
    std::sort(ring.begin(), ring.end());
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    clearScreen(d);
    drawCircle(d, 200, 200, c.radius, 5);
    EXPECT_EQ(litPixels(d), rowMajor(ring));
  }
}

TEST_F(CircleTest, LargerCircleIsClosedAndSymmetric) {
  drawCircle(d, 200, 200, 30, 5);
  const Pixels lit = litPixels(d);
  for (const auto& [x, y] : lit) {
    const int dx = x - 200, dy = y - 200;
    // A mirror across the horizontal axis and one across the diagonal, required of every lit
    // pixel, together imply all eight symmetries.
    ASSERT_EQ(d.row(200 - dy)[200 + dx], 5);
    ASSERT_EQ(d.row(200 + dx)[200 + dy], 5);
    const int r2 = dx * dx + dy * dy;
    ASSERT_GE(r2, 29 * 29);
    ASSERT_LE(r2, 31 * 31);
  }
  // Closed: filling the inside stops at the outline.
  paintRegion(d, 200, 200, 7, 5);
  EXPECT_EQ(getPixel(d, 230, 200), 5);
  EXPECT_EQ(getPixel(d, 229, 200), 7);
  EXPECT_EQ(getPixel(d, 231, 200), 0);
}

TEST_F(CircleTest, OnlyThePartInsideTheViewportIsDrawn) {
  setViewport(d, 100, 100, 200, 200, std::nullopt, std::nullopt);
  // The centre lies on the viewport's left edge, so of the twelve pixels of radius 2 the seven
  // with an x offset of 0 or more remain.
  drawCircle(d, 100, 150, 2, 5);
  const Pixels expected = {{100, 148}, {101, 148}, {102, 149}, {102, 150},
                           {102, 151}, {100, 152}, {101, 152}};
  EXPECT_EQ(litPixels(d), expected);
}

// A rejected call must leave screen and cursors alone. The cursor is checked before the legal
// call, since a completed circle moves it to its centre.
TEST_F(CircleTest, NegativeRadiusRaises5AndTooLargeRaises6) {
  EXPECT_EQ(errorOf([&] { drawCircle(d, 50, 50, -1, 3); }), 5);
  EXPECT_EQ(errorOf([&] { drawCircle(d, 50, 50, 32768, 3); }), 6);
  EXPECT_EQ(errorOf([&] { drawCircle(d, 50, 50, 32767.5, 3); }), 6);  // rounds to 32768
  EXPECT_TRUE(litPixels(d).empty());
  EXPECT_EQ(d.pixelCursorX, 320);   // the cursors stayed put
  drawCircle(d, 50, 50, 32767, 3);  // far outside the screen, but legal
  EXPECT_TRUE(litPixels(d).empty());
}

}  // namespace
}  // namespace vs::testing
