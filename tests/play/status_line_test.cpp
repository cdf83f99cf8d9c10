/*
 * Checks that drawStatusLine does more than draw: it also lowers the bonus, marks the ship
 * destroyed when energy runs out, and restores the play border and viewport. The tests set fields
 * of the world, call it once per case and read back either those fields or raw screen pixels. The
 * screen carries over from case to case, so a shorter bar also has to erase the longer one before
 * it.
 */
#include <memory>

#include "machine/text.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

using StatusLine = PlayFixture;

// The first call (at start-up) already took 16 off 10015.
TEST_F(StatusLine, BonusFallsBy16AndNeverBelowZero) {
  EXPECT_EQ(w.bonus, 9999);
  struct Case {
    int16_t before, after;
  };
  // 16 lands exactly on 0, while 15 would give -1 and is held at 0.
  for (const Case& c : {Case{9999, 9983}, Case{17, 1}, Case{16, 0}, Case{15, 0}, Case{0, 0}}) {
    w.bonus = c.before;
    drawStatusLine(ctx);
    EXPECT_EQ(w.bonus, c.after) << c.before;
  }
}

// Pixel columns of the bar: logical 171 is column 71, and the bar ends at
// energy / 2 + 171. The cleared box reaches past the outline at column 222.
TEST_F(StatusLine, EnergyBarLengthAndColour) {
  struct Case {
    int16_t energy;
    int colour;
    // Energy / 2 + 71 in pixel columns: 300 gives 221, 60 gives 101, and 0 still leaves column 71
    // coloured.
    int lastColumn;
  };
  // 100 and 99 never occur in play, but fix where the colour changes.
  const Case cases[] = {{300, 1, 221}, {100, 1, 121}, {99, 11, 120},
                        {120, 1, 131}, {60, 11, 101}, {0, 11, 71}};
  const DisplayState& d = ctx.display;
  for (const Case& c : cases) {
    w.energy = c.energy;
    drawStatusLine(ctx);
    for (int row : {4, 9, 14}) {
      EXPECT_EQ(d.row(row)[71], c.colour) << c.energy;
      EXPECT_EQ(d.row(row)[c.lastColumn], c.colour) << c.energy;
      // Just past the bar lies the outline when it is full, otherwise black. Going from energy 100
      // to 99, column 121 must turn from 1 back to 0.
      EXPECT_EQ(d.row(row)[c.lastColumn + 1], c.lastColumn + 1 == 222 ? 9 : 0) << c.energy;
    }
    EXPECT_EQ(d.row(9)[70], 9) << "outline";
    EXPECT_EQ(d.row(3)[150], 9);
    EXPECT_EQ(d.row(15)[150], 9);
    EXPECT_EQ(d.row(9)[222], 9);
    EXPECT_EQ(d.row(9)[223], 0);
  }
}

TEST_F(StatusLine, EmptyEnergyDestroysTheShipWithoutTakingBonus) {
  w.energy = 0;
  w.bonus = 500;
  drawStatusLine(ctx);
  EXPECT_EQ(w.shipStatus, kShipDestroyed);
  // The literal is split because a hex escape takes in all hex digits that follow, and `d` is one.
  EXPECT_EQ(w.shipStatus, std::string("d\x94"
                                      "d"));
  EXPECT_EQ(w.endCountdown, 50);
  EXPECT_EQ(w.bonus, 500);

  // Status and countdown are cleared by hand, so that a wrong write at energy 1 would show.
  w.shipStatus = "";
  w.energy = 1;
  w.endCountdown = 0;
  drawStatusLine(ctx);
  EXPECT_EQ(w.shipStatus, "") << "1 is not below 1";
  EXPECT_EQ(w.endCountdown, 0);
}

TEST_F(StatusLine, LeavesThePlayViewportWithItsBorderRedrawn) {
  DisplayState& d = ctx.display;
  // The border runs one pixel outside the viewport; these are two opposite corners and a point on
  // the left and bottom sides.
  d.row(24)[14] = 0;
  d.row(466)[636] = 0;
  d.row(300)[14] = 0;
  d.row(466)[300] = 0;
  drawStatusLine(ctx);
  EXPECT_EQ(d.viewport.x1, 15);
  EXPECT_EQ(d.viewport.y1, 25);
  EXPECT_EQ(d.viewport.x2, 635);
  EXPECT_EQ(d.viewport.y2, 465);
  EXPECT_EQ(d.row(24)[14], 9);
  EXPECT_EQ(d.row(466)[636], 9);
  EXPECT_EQ(d.row(300)[14], 9);
  EXPECT_EQ(d.row(466)[300], 9);
}

// The texts, compared cell for cell with the same texts printed alone.
TEST_F(StatusLine, TextsAndTheirPlaces) {
  w.score = 1234;
  // The call takes 16 off before it prints, so 9999 is what appears.
  w.bonus = 9999 + 16;
  drawStatusLine(ctx);
  auto expected = std::make_unique<DisplayState>();
  setScreenMode(*expected, 12);
  setTextColour(*expected, 9);
  locateText(*expected, 1, 3);
  printText(*expected, "Energy", true);
  locateText(*expected, 1, 32);
  printText(*expected, "Score", false);
  printNumber(*expected, 1234);
  locateText(*expected, 1, 48);
  printText(*expected, "Bonus", false);
  printNumber(*expected, 9999);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 64 && x < 248) continue;  // the bar
      ASSERT_EQ(ctx.display.row(y)[x], expected->row(y)[x]) << x << "," << y;
    }
  }
  EXPECT_EQ(ctx.display.textColour, 9);
}

}  // namespace
}  // namespace vs::playtest
