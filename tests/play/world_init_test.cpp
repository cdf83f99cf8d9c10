/*
 * Checks the state initWorld leaves behind, along with the 16-bit store helpers it is compared
 * through. Random contents are verified by replaying the draws on a second generator, fed with the
 * clock readings that TickingPlatform recorded; InitRecorder captures what is reported before the
 * first draw. Those two tests build their own Context, while the fixture tests examine a world
 * that is already set up.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/game_observer.h"
#include "frame/init_world.h"
#include "machine/numbers.h"
#include "play_fixture.h"

namespace vs::playtest {
namespace {

using WorldInit = PlayFixture;

TEST(Numbers, StoresRoundHalvesToEvenAndWrap) {
  struct Case {
    Real value;
    int16_t stored;
  };
  // 2.4999 lies just below a tie. 32768 is one past the largest int16_t and comes back as the
  // smallest instead of stopping at 32767.
  for (const Case& c : {Case{2.5L, 2}, Case{3.5L, 4}, Case{-2.5L, -2}, Case{-3.5L, -4},
                        Case{2.4999L, 2}, Case{-0.5L, 0}, Case{32768.0L, -32768}}) {
    EXPECT_EQ(toInt16(c.value), c.stored) << static_cast<double>(c.value);
  }
  EXPECT_EQ(add16(32767, 1), -32768);
  EXPECT_EQ(sub16(-32768, 1), 32767);
}

// A platform on which every reading of the time lies one tick after the one
// before, so that each clock reading of the game differs.
class TickingPlatform : public HeadlessPlatform {
 public:
  int64_t now() override {
    // The count is taken before it is raised, so the first reading is unshifted, the second is one
    // tick later and the third two.
    const int64_t t = HeadlessPlatform::now() + kCyclesPerTick * readings_++;
    read.push_back(t);
    return t;
  }
  std::vector<int64_t> read;  // the times handed out

 private:
  int64_t readings_ = 0;
};

class InitRecorder : public GameObserver {
 public:
  void worldInitialising(const Context& ctx, float clock, uint32_t seed) override {
    ++calls;
    firstClock = clock;
    seedBefore = seed;
    // Copied during the callback, because initWorld overwrites this star afterwards.
    starXBefore = ctx.world.starX[1];
  }
  int calls = 0;
  float firstClock = -1;
  uint32_t seedBefore = 0;
  // Starts at -1 because 0 is the expected result; a callback that did not run would otherwise go
  // unnoticed.
  int16_t starXBefore = -1;
};

TEST(WorldInitTrace, ReportsFirstClockReadingAndSeedBeforeAnyDraw) {
  // Platform and recorder are declared ahead of the Context that uses them, so they are destroyed
  // after it.
  TickingPlatform platform;
  InitRecorder recorder;
  Context ctx(platform, &recorder);
  setScreenMode(ctx.display, 12);
  // Drops readings taken during setup, so that the front entry is the first one initWorld asks
  // for.
  platform.read.clear();
  initWorld(ctx);
  ASSERT_FALSE(platform.read.empty());
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(recorder.firstClock,
            clockReadingOfTick(platform.read.front() / kCyclesPerTick % kTicksPerDay));
  EXPECT_EQ(recorder.seedBefore, 327680u);
  EXPECT_EQ(recorder.starXBefore, 0);  // reported before the first star
}

// The stars reseed from a fresh clock reading before each star and draw x,
// y, speed; the rock slots continue the same sequence with two draws each.
TEST(WorldInitDraws, StarsAndRockVelocitiesFollowTheGenerator) {
  TickingPlatform platform;
  Context ctx(platform);
  setScreenMode(ctx.display, 12);
  // Saved beforehand, since initWorld advances the seed and the replay must start from the same
  // state.
  const uint32_t seed = ctx.randomSeed;
  platform.read.clear();
  initWorld(ctx);
  // Fatal on a mismatch, because the loop below indexes the readings by star number.
  ASSERT_EQ(platform.read.size(), 70u) << "one clock reading per star";

  const WorldState& w = ctx.world;
  ScratchGenerator g(seed);
  // Reseed and draws must keep this order; one draw too many or swapped would put the later values
  // out of step.
  for (int i = 1; i <= 70; ++i) {
    g.reseed(clockReadingOfTick(platform.read[i - 1] / kCyclesPerTick % kTicksPerDay));
    const int x = static_cast<int>(std::nearbyint(static_cast<Real>(g.next()) * 640 + 100));
    const int y = static_cast<int>(std::nearbyint(static_cast<Real>(g.next()) * 480 + 100));
    // Speed is floored where positions are rounded: a draw of 0.95 gives 5.7 and so 5, keeping the
    // range 0 to 5.
    const int speed = static_cast<int>(std::floor(static_cast<Real>(g.next()) * 6));
    ASSERT_EQ(w.starX[i], x) << "star " << i;
    ASSERT_EQ(w.starY[i], y) << "star " << i;
    ASSERT_EQ(w.starSpeed[i], speed) << "star " << i;
  }
  // Only the magnitudes 1 and 2 are pushed out to 3.
  auto corrected = [](Real v) {
    // Rounding comes before the correction: a draw of 0.6 gives 1.4, then 1, then 3, while 0.52
    // gives 0.28 and stays 0.
    const int n = static_cast<int>(std::nearbyint(v));
    if (n == 1 || n == 2) return 3;
    if (n == -1 || n == -2) return -3;
    return n;
  };
  for (int j = 1; j <= 15; ++j) {
    const Real vx = static_cast<Real>(g.next()) * 14 - 7;
    const Real vy = static_cast<Real>(g.next()) * 14 - 7;
    EXPECT_EQ(w.rockVelX[j], corrected(vx)) << "slot " << j;
    EXPECT_EQ(w.rockVelY[j], corrected(vy)) << "slot " << j;
  }
}

TEST_F(WorldInit, StarColoursAndRangesAndRockVelocityBands) {
  for (int i = 1; i <= 70; ++i) {
    EXPECT_GE(w.starX[i], 100);
    EXPECT_LE(w.starX[i], 740);
    EXPECT_GE(w.starY[i], 100);
    EXPECT_LE(w.starY[i], 580);
    ASSERT_GE(w.starSpeed[i], 0);
    ASSERT_LE(w.starSpeed[i], 5);
    EXPECT_EQ(w.starColour[i], w.starSpeed[i] <= 2 ? 8 : 7) << "speed " << w.starSpeed[i];
  }
  for (int j = 1; j <= 15; ++j) {
    for (int v : {w.rockVelX[j], w.rockVelY[j]}) {
      EXPECT_TRUE(v == 0 || (std::abs(v) >= 3 && std::abs(v) <= 7)) << "slot " << j << ": " << v;
    }
  }
}

TEST_F(WorldInit, StartingValues) {
  EXPECT_EQ(w.shipX, 400);
  EXPECT_EQ(w.shipY, 450);
  EXPECT_EQ(w.energy, 300);
  EXPECT_EQ(w.explosionRadius, -5);
  EXPECT_EQ(w.soundSwitch, "on");
  EXPECT_EQ(w.explosionActive, "");
  EXPECT_EQ(w.shipStatus, "");
  EXPECT_EQ(w.rockCount, 5);
  // Entry 0 is padding, so that the subscripts match the rock slots, which are checked from 1.
  const int16_t xs[] = {0, 0, 0, 1000, 1000, 300};
  const int16_t ys[] = {0, 0, 300, 0, 400, 1000};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(w.rockX[j], xs[j]);
    EXPECT_EQ(w.rockY[j], ys[j]);
  }
  for (int j = 1; j <= 15; ++j) EXPECT_EQ(w.rockState[j], "s4");
  EXPECT_EQ(w.shotRange[0], 1000);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(w.shotActive[k], "false");
    EXPECT_EQ(w.shotRange[k], 0);
  }
  EXPECT_EQ(w.shipShape.size(), 115u);
  EXPECT_EQ(w.shipShape.substr(0, 2), "s4");
  EXPECT_EQ(w.rockShape.size(), 99u);
}

TEST_F(WorldInit, PlayPaletteEntries) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(ctx.display.palette[11], (Rgb6{20, 0, 0}));
  EXPECT_EQ(ctx.display.palette[7], (Rgb6{30, 30, 30}));
  EXPECT_EQ(ctx.display.palette[4], (Rgb6{55, 0, 0}));
}

// The tables come from 3.1415 held as a single, not from pi.
TEST_F(WorldInit, DirectionTablesUseTheSingleConstant) {
  const Real constant = 3.1414999961853027L;
  // A heading's entry sits 270 further on, so headings 0 to 360 use 270 to 630.
  for (int i : {270, 271, 360, 450, 540, 629, 630}) {
    const Real radians = i * constant / 180;
    EXPECT_EQ(w.cosTable[i], static_cast<float>(std::cos(radians))) << i;
    EXPECT_EQ(w.sinTable[i], static_cast<float>(std::sin(radians))) << i;
  }
  // The shorter constant puts the angle off by about 0.00032 here, which moves the sine by one
  // float step from -1. At 270 the difference is too small and both constants give -1.
  EXPECT_NE(w.sinTable[630], static_cast<float>(std::sin(630 * std::numbers::pi_v<Real> / 180)));
  // Heading 0 points up and 90 to the right.
  EXPECT_NEAR(w.cosTable[270], 0, 1e-3);
  // Near its extreme the sine hardly reacts to the angle, so 1e-6 is enough; the cosine above is
  // off zero by about 0.00014 and needs the wider tolerance.
  EXPECT_NEAR(w.sinTable[270], -1, 1e-6);
  EXPECT_NEAR(w.cosTable[360], 1, 1e-6);
  // 269 and 631 are the direct neighbours of the filled range and must still be zero.
  for (int i : {0, 269, 631, 1000}) {
    EXPECT_EQ(w.cosTable[i], 0) << i;
    EXPECT_EQ(w.sinTable[i], 0) << i;
  }
}

}  // namespace
}  // namespace vs::playtest
