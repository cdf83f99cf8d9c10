/*
 * Checks the rocks step by calling updateRocks directly on a prepared world, without the main
 * loop. The fixture leaves one large rock at rest with the ship far away, and each test then sets
 * shots, ship, velocities or counters around it. Within one call shot hits are applied before the
 * rock moves, and the countdown runs after the hits, so many expected values depend on that order.
 * A rock's state is a string: a hit turns "s4" into "s3" and adds a second "s3", and a hit on "s3"
 * turns it into "false".
 */
#include <cmath>

#include "machine/numbers.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

class Rocks : public PlayFixture {
 protected:
  Rocks() {
    parkStars();
    // Empties all 15 slots so that no rock from the start of play can be hit or moved. The ship
    // ends up 250 and 240 units from the rock, well beyond the contact window.
    for (int i = 1; i <= 15; ++i) setRock(i, "false", 0, 0, 0, 0);
    w.rockCount = 1;
    setRock(1, "s4", 400, 300, 0, 0);
    w.shipX = 150;  // far from the rock
    w.shipY = 540;
  }
  void setRock(int i, const char* state, int16_t x, int16_t y, int16_t vx, int16_t vy) {
    w.rockState[i] = state;
    w.rockX[i] = x;
    w.rockY[i] = y;
    w.rockVelX[i] = vx;
    w.rockVelY[i] = vy;
    w.rockSpin[i] = 0;
  }
  // Places the shot directly, without origin or angle. Each call adds one to shotsInFlight even if
  // the slot was live, so a test that reuses a slot may have to reset the count.
  void setShot(int s, int x, int y) {
    w.shotActive[s] = "true";
    w.shotX[s] = static_cast<int16_t>(x);
    w.shotY[s] = static_cast<int16_t>(y);
    w.shotRange[s] = 100;
    w.shotsInFlight = static_cast<int16_t>(w.shotsInFlight + 1);
  }
  // One call of updateRocks away from the countdown's end.
  void update() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(updateRocks(ctx), PlayOutcome::goOn) << "only the countdown's end closes the doors";
  }
  // The two split velocities drawn after reseeding `seed` from the clock.
  std::pair<int, int> splitDraws(uint32_t seed) {
    // Repeats the step's draws on a scratch generator, leaving the context's seed alone. The order
    // matters, x before y, and nearbyint rounds halves to even: a draw of 0.5 gives 0.5 and so 0,
    // a draw of 0.75 gives 4.25 and so 4.
    ScratchGenerator g(seed);
    g.reseed(clockSeconds(ctx));
    const int vx = static_cast<int>(std::nearbyint(static_cast<Real>(g.next()) * 15 - 7));
    const int vy = static_cast<int>(std::nearbyint(static_cast<Real>(g.next()) * 15 - 7));
    return {vx, vy};
  }
};

// Windows are strict: the half-width itself is outside.
TEST_F(Rocks, ShotHitWindows) {
  struct Case {
    const char* state;
    int dx, dy;
    bool active, hits;
  };
  // Both axes must be inside: less than 30 units for "s4", less than 20 for "s3". So (-29, 29)
  // hits and (-30, 29) does not.
  const Case cases[] = {
      {"s4", 29, 0, true, true},    {"s4", 30, 0, true, false},  {"s4", 0, -29, true, true},
      {"s4", 0, -30, true, false},  {"s4", -29, 29, true, true}, {"s4", -30, 29, true, false},
      {"s3", 19, 0, true, true},    {"s3", 20, 0, true, false},  {"s3", -19, -19, true, true},
      {"s3", 0, 20, true, false},   {"s4", 0, 0, false, false},  {"s3", 0, 0, false, false},
      {"false", 0, 0, true, false},
  };
  for (const Case& c : cases) {
    // A hit on a large rock raises rockCount, so each case goes back to one rock. rocksDestroyed
    // rises for a split too, which makes it usable as the sign of a hit.
    w.rockCount = 1;
    setRock(1, c.state, 400, 300, 0, 0);
    w.rocksDestroyed = 0;
    w.shotsInFlight = 0;
    setShot(1, 400 + c.dx, 300 + c.dy);
    if (!c.active) w.shotActive[1] = "false";
    update();
    EXPECT_EQ(w.rocksDestroyed, c.hits ? 1 : 0) << c.state << " " << c.dx << "," << c.dy;
    w.shotActive[1] = "false";
  }
}

TEST_F(Rocks, LargeRockSplitsIntoTwoSmallOnes) {
  setRock(2, "false", 0, 0, 4, -5);  // the next slot keeps its own velocity
  w.explosionX = 200;
  w.explosionY = 200;
  setPixel(ctx.display, 215, 185, 5);  // inside the old explosion's square
  setPixel(ctx.display, 429, 329, 5);  // inside the rock's square
  setShot(3, 410, 290);
  // Predicted before the call, because the step reseeds and draws from this same seed.
  const auto [vx, vy] = splitDraws(ctx.randomSeed);
  update();

  EXPECT_EQ(w.rockState[1], "s3");
  EXPECT_EQ(w.score, 353);
  EXPECT_EQ(w.rocksDestroyed, 1);
  EXPECT_EQ(w.rockCount, 2);
  EXPECT_EQ(w.rockState[2], "s3");
  EXPECT_EQ(w.rockX[2], 400) << "the new rock is not moved in the call that made it";
  EXPECT_EQ(w.rockY[2], 300);
  // The new rock takes the velocity its slot already held; the random draws go to the rock that
  // was hit.
  EXPECT_EQ(w.rockVelX[2], 4);
  EXPECT_EQ(w.rockVelY[2], -5);
  EXPECT_EQ(w.rockVelX[1], vx == 0 ? 2 : vx);
  EXPECT_EQ(w.rockVelY[1], vy == 0 ? 2 : vy);
  EXPECT_EQ(w.rockX[1], 400 + w.rockVelX[1]) << "the hit rock moves on";

  EXPECT_EQ(w.shotActive[3], "false");
  // The 100 from setShot becomes 80, still above the 70 that the fire gate asks for.
  EXPECT_EQ(w.shotRange[3], 80);
  EXPECT_EQ(w.shotsInFlight, 0);
  EXPECT_EQ(w.hitSound, "true");
  EXPECT_EQ(w.explosionActive, "true");
  // The explosion is centred on the shot, not on the rock at (400, 300).
  EXPECT_EQ(w.explosionX, 410);
  EXPECT_EQ(w.explosionY, 290);
  EXPECT_EQ(colourAt(215, 185), 0);
  EXPECT_EQ(colourAt(429, 329), 0);
}

// The split draws are random * 15 - 7 (so -7..8); a 0 becomes 2. The
// generator's low byte survives the reseed, so choosing it picks the draw.
TEST_F(Rocks, SplitVelocityDraws) {
  for (int target : {0, 8, -7, 5}) {
    bool found = false;
    // Tries the low bytes until the predicted x velocity is the target, then gives that seed to
    // the real step. Only the x draw is matched; y may be anything.
    for (uint32_t low = 0; low < 256 && !found; ++low) {
      const uint32_t seed = (ctx.randomSeed & 0xFFFF00u) | low;
      if (splitDraws(seed).first != target) continue;
      found = true;
      ctx.randomSeed = seed;
      w.rockCount = 1;
      setRock(1, "s4", 400, 300, 0, 0);
      setShot(1, 400, 300);
      update();
      EXPECT_EQ(w.rockVelX[1], target == 0 ? 2 : target);
    }
    EXPECT_TRUE(found) << "no seed draws " << target;
  }
}

TEST_F(Rocks, TwoShotsSplitThenDestroyInOneCall) {
  // Shots are tried in slot order against the rock's current state. Shot 1, 25 units off, splits
  // the large rock; shot 2, 5 units off, then destroys the small one. In the other order the shot
  // at 25 would miss the small window of 20.
  setShot(1, 425, 300);  // inside the large window only
  setShot(2, 405, 305);  // inside the small window too
  update();
  EXPECT_EQ(w.rocksDestroyed, 2);
  EXPECT_EQ(w.score, 353 + 758);
  EXPECT_EQ(w.rockState[1], "false");
  EXPECT_EQ(w.rockState[2], "s3");
  EXPECT_EQ(w.shotsInFlight, 0);
  EXPECT_EQ(w.explosionX, 405) << "the centre of the last hit";
  // A drawn velocity of 0 is replaced by 2, so the move shows whatever the seed.
  EXPECT_NE(w.rockX[1], 400) << "a rock destroyed in the call still moves";
}

TEST_F(Rocks, MotionWrapsToTheOppositeEdgeAndSpinWraps) {
  struct Case {
    int16_t x, y, vx, vy, spin;
    int16_t expectedX, expectedY, expectedSpin;
  };
  // The area runs from 130 to 710 and from 150 to 550, edges included. A rock past an edge lands
  // exactly on the opposite one, losing the overshoot: 700 + 11 = 711 becomes 130. Spin grows by
  // the size of vx + 2 * vy: for (3, 4) that is 11, so 349 becomes 360 and stays, while 350
  // reaches 361 and becomes 1.
  const Case cases[] = {
      {700, 300, 10, 0, 0, 710, 300, 10},  {700, 300, 11, 0, 0, 130, 300, 11},
      {140, 300, -10, 0, 0, 130, 300, 10}, {140, 300, -11, 0, 0, 710, 300, 11},
      {400, 540, 0, 10, 0, 400, 550, 20},  {400, 540, 0, 11, 0, 400, 150, 22},
      {400, 151, 0, -2, 0, 400, 550, 4},   {400, 152, 0, -2, 0, 400, 150, 4},
      {400, 300, 3, 4, 350, 403, 304, 1},  {400, 300, 3, 4, 349, 403, 304, 360},
      {400, 300, -3, 1, 0, 397, 301, 1},   {400, 300, 5, -5, 10, 405, 295, 15},
      {0, 1000, 0, 0, 0, 710, 150, 0},  // a starting rock off the area
  };
  for (const Case& c : cases) {
    setRock(1, "s4", c.x, c.y, c.vx, c.vy);
    w.rockSpin[1] = c.spin;
    update();
    EXPECT_EQ(w.rockX[1], c.expectedX) << c.x << "," << c.y;
    EXPECT_EQ(w.rockY[1], c.expectedY) << c.x << "," << c.y;
    EXPECT_EQ(w.rockSpin[1], c.expectedSpin) << c.spin;
  }
}

TEST_F(Rocks, ShipContactWindows) {
  struct Case {
    const char* state;
    int dx, dy;
    bool touches;
  };
  // Contact reaches 10 units further than a shot hit: less than 40 for "s4" and less than 30 for
  // "s3", again on both axes.
  const Case cases[] = {
      {"s4", 39, 0, true},   {"s4", 40, 0, false}, {"s4", -39, 39, true},
      {"s4", 0, -40, false}, {"s3", 29, 0, true},  {"s3", 30, 0, false},
      {"s3", 29, -29, true}, {"s3", 0, 30, false}, {"false", 0, 0, false},
  };
  for (const Case& c : cases) {
    setRock(1, c.state, 400, 300, 0, 0);
    w.shipX = static_cast<int16_t>(400 + c.dx);
    w.shipY = static_cast<int16_t>(300 + c.dy);
    w.turnRate = 0;
    w.energy = 300;
    update();
    EXPECT_EQ(w.turnRate, c.touches ? 12 : 0) << c.state << " " << c.dx << "," << c.dy;
    EXPECT_EQ(w.energy, c.touches ? 240 : 300);
  }
}

TEST_F(Rocks, ContactPushesShipAndRock) {
  struct Case {
    float shipVX, shipVY;
    int16_t rockVX, rockVY;
    float newShipVX, newShipVY;
    int16_t newRockVX, newRockVY;
  };
  // Each axis is settled alone by comparing magnitudes, then the rock gains a fifth of the ship's
  // new velocity, rounded. In the first row x gives 3 * 2 = 6 and 2 + 6/5 = 3.2, so 3; y gives -3
  // * 3 = -9 and 3 - 9/5 = 1.2, so 1.
  const Case cases[] = {
      {5, 1, 2, 3, 6, -9, 3, 1},   // faster: 3x the rock; slower: -3x
      {2, -3, 2, 3, 2, -3, 2, 2},  // equal magnitudes stay
      {4, -4, 0, 0, 0, 0, 0, 0},   // against 0 the ship stops
      {0, 0, -3, 5, 9, -15, -1, 2},     {1.5f, 0, -4, 0, 12, 0, -2, 0},
      {-20, 0.5f, 6, -1, 18, 3, 10, 0},  // 6 + 18/5 = 9.6; -1 + 3/5 = -0.4
  };
  for (const Case& c : cases) {
    setRock(1, "s4", 400, 300, c.rockVX, c.rockVY);
    w.shipX = static_cast<int16_t>(400 + c.rockVX);  // where the rock moves to
    w.shipY = static_cast<int16_t>(300 + c.rockVY);
    w.shipVelX = c.shipVX;
    w.shipVelY = c.shipVY;
    update();
    EXPECT_EQ(w.shipVelX, c.newShipVX) << c.shipVX << "," << c.shipVY;
    EXPECT_EQ(w.shipVelY, c.newShipVY) << c.shipVX << "," << c.shipVY;
    EXPECT_EQ(w.rockVelX[1], c.newRockVX) << c.shipVX << "," << c.shipVY;
    EXPECT_EQ(w.rockVelY[1], c.newRockVY) << c.shipVX << "," << c.shipVY;
  }
}

TEST_F(Rocks, ContactCostsEnergyDownToOneAndRaisesTheCues) {
  struct Case {
    int16_t before, after;
  };
  // The energy is tested before 60 is taken off: anything above 1 pays in full, so 61 ends at 1
  // and 2 at -58, while 1 and 0 stay.
  for (const Case& c : {Case{300, 240}, Case{61, 1}, Case{2, -58}, Case{1, 1}, Case{0, 0}}) {
    w.energy = c.before;
    w.shipX = 410;
    w.shipY = 310;
    w.hitSound = "false";
    w.explosionActive = "false";
    w.explosionX = 200;
    w.explosionY = 200;
    setPixel(ctx.display, 219, 219, 5);
    update();
    EXPECT_EQ(w.energy, c.after) << c.before;
    // The turn rate is not reset between cases, so a steady 12 shows that contact sets it rather
    // than adds to it.
    EXPECT_EQ(w.turnRate, 12);
    EXPECT_EQ(w.hitSound, "true");
    EXPECT_EQ(w.explosionActive, "true");
    // With the ship at 410 and the rock at 400, the centre lies 10 units past the ship on both
    // axes.
    EXPECT_EQ(w.explosionX, 420);
    EXPECT_EQ(w.explosionY, 320);
    EXPECT_EQ(colourAt(219, 219), 0) << "the old explosion square is erased";
  }
}

TEST_F(Rocks, DestroyedShipTouchesNothingButShotsStillHit) {
  w.shipStatus = kShipDestroyed;
  w.shipX = 400;
  w.shipY = 300;
  w.energy = 0;
  // The shot sits on the rock and the ship, so a contact would show as a turn rate of 12 and a
  // shifted explosion centre.
  setShot(1, 400, 300);
  update();
  EXPECT_EQ(w.turnRate, 0);
  EXPECT_EQ(w.rocksDestroyed, 1);
  EXPECT_EQ(w.explosionX, 400) << "no contact moved the explosion";
}

TEST_F(Rocks, FifteenthHitEndsTheLevel) {
  w.rocksDestroyed = 14;
  w.score = 1000;
  w.bonus = 5000;
  setRock(1, "s3", 400, 300, 0, 0);
  setShot(1, 400, 300);
  update();
  // The 15th hit sets the counter back to 0 and pays the bonus on top of the 758 for a small rock.
  EXPECT_EQ(w.rocksDestroyed, 0);
  EXPECT_EQ(w.score, 1000 + 758 + 5000);
  EXPECT_EQ(w.endCountdown, 49) << "the call that sets 50 counts too";

  // A level end during the countdown starts it again.
  w.rocksDestroyed = 14;
  w.endCountdown = 20;
  setRock(1, "s3", 400, 300, 0, 0);
  setShot(1, 400, 300);
  update();
  EXPECT_EQ(w.endCountdown, 49);
}

TEST_F(Rocks, CountdownHandsTheDoorsOverWhenItReachesFour) {
  w.endCountdown = 6;
  // 6 to 5 is still an ordinary call, which update() asserts; the next one has to be made directly
  // because its outcome differs.
  update();
  EXPECT_EQ(w.endCountdown, 5);
  // 5 -> 4: the frame's order is to close the doors now.
  EXPECT_EQ(updateRocks(ctx), PlayOutcome::closeDoors);
  EXPECT_EQ(w.endCountdown, 4);

  // 0 means no countdown is running, so it must neither fall below 0 nor close the doors.
  w.endCountdown = 0;
  update();
  EXPECT_EQ(w.endCountdown, 0) << "an idle countdown stays at 0";
}

}  // namespace
}  // namespace vs::playtest
