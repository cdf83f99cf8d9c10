#include <cmath>

#include "machine/numbers.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

class Stars : public PlayFixture {
 protected:
  Stars() { parkStars(); }
  void place(int i, int16_t x, int16_t y, int16_t speed, int16_t colour) {
    w.starX[i] = x;
    w.starY[i] = y;
    w.starSpeed[i] = speed;
    w.starColour[i] = colour;
  }
};

TEST_F(Stars, MoveLeftByTheirSpeedAndRedraw) {
  place(1, 400, 300, 4, 7);
  place(2, 500, 200, 0, 8);
  updateStars(ctx);
  EXPECT_EQ(w.starX[1], 396);
  EXPECT_EQ(w.starY[1], 300);
  EXPECT_EQ(w.starX[2], 500) << "speed 0 never moves";
  // Speed 4 is a radius of one pixel: the pixel and its four neighbours.
  EXPECT_EQ(colourAt(396, 300), 7);
  EXPECT_EQ(colourNear(396, 300, 1, 0), 7);
  EXPECT_EQ(colourNear(396, 300, 0, -1), 7);
  EXPECT_EQ(colourNear(396, 300, 1, 1), 0);
  EXPECT_EQ(colourAt(400, 300), 0) << "the old position is erased";
  // Speed 0 is a single dot, redrawn on the same pixel.
  EXPECT_EQ(colourAt(500, 200), 8);
  EXPECT_EQ(colourNear(500, 200, 1, 0), 0);
  updateStars(ctx);
  EXPECT_EQ(colourAt(500, 200), 8);
}

// A star that reaches 0 or less comes back at x 740 on a new row, with one
// random draw per wrapping star and none otherwise.
TEST_F(Stars, WrapAtZeroOrLessWithOneDrawEach) {
  struct Case {
    int16_t x, speed;
    bool wraps;
  };
  const Case cases[] = {{3, 5, true}, {1, 1, true}, {2, 1, false}, {6, 5, false}, {5, 5, true}};
  for (const Case& c : cases) {
    parkStars();
    place(1, c.x, 300, c.speed, 7);
    const uint32_t seedBefore = ctx.randomSeed;
    ScratchGenerator g(seedBefore);
    const float draw = g.next();
    updateStars(ctx);
    if (c.wraps) {
      EXPECT_EQ(w.starX[1], 740) << c.x << " - " << c.speed;
      EXPECT_EQ(w.starY[1],
                static_cast<int16_t>(std::nearbyint(static_cast<Real>(draw) * 478 + 101)));
      EXPECT_GE(w.starY[1], 101);
      EXPECT_LE(w.starY[1], 579);
      EXPECT_EQ(ctx.randomSeed, g.seed());
    } else {
      EXPECT_EQ(w.starX[1], c.x - c.speed);
      EXPECT_EQ(w.starY[1], 300);
      EXPECT_EQ(ctx.randomSeed, seedBefore) << "no draw without a wrap";
    }
  }
  // Two wrapping stars draw two numbers, in slot order.
  parkStars();
  place(1, 1, 300, 1, 7);
  place(2, 2, 300, 2, 7);
  ScratchGenerator g(ctx.randomSeed);
  const float first = g.next();
  g.next();
  updateStars(ctx);
  EXPECT_EQ(w.starY[1], static_cast<int16_t>(std::nearbyint(static_cast<Real>(first) * 478 + 101)));
  EXPECT_EQ(ctx.randomSeed, g.seed());
}

TEST_F(Stars, OnlyTheViewportShows) {
  place(1, 740, 300, 1, 7);  // re-entering, just outside the right side
  place(2, 738, 300, 1, 7);  // 737: still outside
  place(3, 737, 400, 1, 7);  // 736: inside
  updateStars(ctx);
  EXPECT_EQ(colourAt(739, 300), 0);
  EXPECT_EQ(colourAt(737, 300), 9) << "the border, not the star";
  EXPECT_EQ(colourAt(736, 400), 7);
}

}  // namespace
}  // namespace vs::playtest
