/*
 * Runs moveShip on hand-set ship values and compares heading, position and velocity with results
 * worked out beforehand. A case loads its inputs into the world `w`, makes one call with the clamp
 * on and reads the same fields back, since moveShip updates them in place. The expected numbers
 * depend on the order move, damp, clamp and on ties rounding to the even integer.
 */
#include "machine/numbers.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

using ShipMotion = PlayFixture;

TEST_F(ShipMotion, HeadingAddsRoundedTurnRateAndWrapsToTheOppositeEnd) {
  struct Case {
    int16_t angle;
    float turnRate;
    int16_t expected;
  };
  // The fractional rates add up to 12.67, 10.89 and 10.30 before rounding, hence 13, 11 and 10.
  const Case cases[] = {
      {355, 8, 1},    // past 360 becomes 1, not 3
      {3, -8, 359},   // below 0 becomes 359, not 355
      {352, 8, 360},  // 360 is not wrapped
      {0, 0, 0},      // nor is 0
      {10, 8.0f / 3, 13},  {10, 8.0f / 9, 11},
      {10, 8.0f / 27, 10}, {10, 0.5f, 10},  // 10.5 rounds to the even 10
      {11, 0.5f, 12},      {1, -1.5f, 0},   // -0.5 rounds to 0, which is not below 0
      {1, -2.5f, 359},                      // -1.5 rounds to -2
  };
  for (const Case& c : cases) {
    w.shipAngle = c.angle;
    w.turnRate = c.turnRate;
    moveShip(ctx, SpeedClamp::on);
    EXPECT_EQ(w.shipAngle, c.expected) << c.angle << " + " << c.turnRate;
    EXPECT_EQ(w.turnRate, c.turnRate) << "the turn rate never decays";
  }
}

TEST_F(ShipMotion, PositionMovesAgainstTheVelocityBeforeDampingAndClamps) {
  struct Case {
    int16_t x;
    float velX;
    int16_t expectedX;
    float expectedVelX;
  };
  const float damp = 1.01f;
  // 400 - 17.25 = 382.75 is stored as 383; had the clamp to 15 come first, the ship would stand at
  // 385.
  const Case cases[] = {
      {400, 0.49f, 400, toSingle(0.49f / static_cast<Real>(damp))},  // rounds back
      {400, 0.5f, 400, toSingle(0.5f / static_cast<Real>(damp))},    // 399.5 -> even 400
      {401, 0.5f, 400, toSingle(0.5f / static_cast<Real>(damp))},    // 400.5 -> even 400
      {400, 17.25f, 383, 15},                                        // moves 17, then clamped
      {400, -17.25f, 417, -15},
      {400, -5, 405, toSingle(-5 / static_cast<Real>(damp))},
  };
  for (const Case& c : cases) {
    w.shipX = c.x;
    w.shipVelX = c.velX;
    // An odd offset would break the ties the other way: 400 - 0.5 gives 400, but 299 - 0.5 = 298.5
    // gives 298, not 299.
    w.shipY = static_cast<int16_t>(c.x - 100);  // same parity, same rounding
    w.shipVelY = c.velX;
    moveShip(ctx, SpeedClamp::on);
    EXPECT_EQ(w.shipX, c.expectedX) << c.x << " - " << c.velX;
    EXPECT_EQ(w.shipVelX, c.expectedVelX) << c.velX;
    EXPECT_EQ(w.shipVelY, c.expectedVelX) << "y is damped and clamped alike";
    EXPECT_EQ(w.shipY, c.expectedX - 100);
  }
}

// The divisor is the single nearest 1.01: with the double 1.01 this speed
// would be damped to a different single.
TEST_F(ShipMotion, DampingDividesByTheSingleNearestOnePointZeroOne) {
  w.shipVelX = 14.75f;
  moveShip(ctx, SpeedClamp::on);
  EXPECT_EQ(w.shipVelX, 14.603961f);
  // Shows that 14.75 can tell the two divisors apart; a speed whose quotients round to one float
  // would pass with either.
  EXPECT_NE(w.shipVelX, static_cast<float>(14.75L / 1.01L));
}

TEST_F(ShipMotion, WrapPutsTheShipExactlyOnTheOppositeBound) {
  struct Case {
    int16_t x, y;
    float velX, velY;
    int16_t expectedX, expectedY;
  };
  // The overshoot is dropped: 728 + 5 = 733 passes 730 and lands on 110, not 113. The last case
  // crosses both bounds in one step.
  const Case cases[] = {
      {728, 300, -5, 0, 110, 300},                               // 733
      {112, 300, 5, 0, 730, 300},                                // 107
      {730, 300, 0, 0, 730, 300},                                // on the bound: stays
      {110, 300, 0, 0, 110, 300},  {400, 568, 0, -5, 400, 120},  // 573
      {400, 122, 0, 5, 400, 570},                                // 117
      {400, 570, 0, 0, 400, 570},  {400, 120, 0, 0, 400, 120},  {728, 568, -14, -14, 110, 120},
  };
  for (const Case& c : cases) {
    w.shipX = c.x;
    w.shipY = c.y;
    w.shipVelX = c.velX;
    w.shipVelY = c.velY;
    moveShip(ctx, SpeedClamp::on);
    EXPECT_EQ(w.shipX, c.expectedX) << c.x << "," << c.y;
    EXPECT_EQ(w.shipY, c.expectedY) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace vs::playtest
