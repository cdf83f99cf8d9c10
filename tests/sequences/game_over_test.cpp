// The closing screen: its texts and where they stand, the glow, and the wait
// for Enter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/text.h"
#include "sequence_fixture.h"

namespace vs::seqtest {
namespace {

class GameOverTest : public ::testing::Test {
 protected:
  // Shows the closing screen and returns how the program ended.
  ProgramExit show(std::vector<HeadlessPlatform::ScriptedKey> keys = {{1, KeyEntry{'\r', 0}}}) {
    platform.setKeys(std::move(keys));
    try {
      showGameOver(ctx);
    } catch (const ProgramExit& e) {
      return e;
    }
    ADD_FAILURE() << "the closing screen returned";
    return {-1, EndReason::kNone};
  }

  // The lit pixels of the two texts printed at their places on a screen of
  // their own: what the closing screen shows before the glow.
  static std::unique_ptr<DisplayState> expectedTexts(const std::string& result, int column) {
    auto d = std::make_unique<DisplayState>();
    setScreenMode(*d, 13);
    locateText(*d, 9, 6);
    printText(*d, " Thanx for playing Voidskimmer ", true);
    locateText(*d, 11, column);
    printText(*d, result, true);
    return d;
  }

  HeadlessPlatform platform;
  Context ctx{platform};
  WorldState& w = ctx.world;
};

TEST_F(GameOverTest, ResultLineStandsAtItsColumnForEveryScoreLength) {
  struct Case {
    int16_t score;
    bool died;
    const char* text;
    int column;
  };
  const std::vector<Case> cases = {
      {0, false, "You got 0 points!", 12},
      {7, false, "You got 7 points!", 12},
      {45, false, "You got 45 points!", 12},
      {450, false, "You got 450 points!", 11},
      {1234, false, "You got 1234 points!", 10},
      {10015, false, "You got 10015 points!", 10},
      {0, true, "You died with 0 points!", 8},
      {45, true, "You died with 45 points!", 8},
      {450, true, "You died with 450 points!", 8},
      {1234, true, "You died with 1234 points!", 7},
      {10015, true, "You died with 10015 points!", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HeadlessPlatform p;
    p.setKeys({{0, KeyEntry{'\r', 0}}});
    Context run(p);
    run.world.score = c.score;
    run.world.shipStatus = c.died ? kShipDestroyed : "";
    EXPECT_THROW(showGameOver(run), ProgramExit);
    const auto expected = expectedTexts(c.text, c.column);
    for (int y = 56; y < 96; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(run.display.row(y)[x] > 0, expected->row(y)[x] > 0) << x << "," << y;
      }
    }
  }
}

TEST_F(GameOverTest, GlowRecoloursOnlyLitPixelsOneDrawEach) {
  w.score = 1234;
  const uint32_t seed = ctx.randomSeed;
  show();
  const auto expected = expectedTexts("You got 1234 points!", 10);
  ScratchGenerator generator(seed);
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int now = ctx.display.row(y)[x];
      if (expected->row(y)[x] == 0) {
        ASSERT_EQ(now, 0) << x << "," << y;
        continue;
      }
      ASSERT_EQ(now, fireColourOf(generator.next())) << x << "," << y;
      ++lit;
    }
  }
  EXPECT_GT(lit, 200);
  EXPECT_EQ(ctx.randomSeed, generator.seed()) << "an unlit pixel drew a random number";

  // The fire ramp, with the text colour 4 left at the mode's dark red.
  const Palette& palette = ctx.display.palette;
  EXPECT_EQ(palette[64], (Rgb6{1, 0, 0}));
  EXPECT_EQ(palette[103], (Rgb6{40, 0, 0}));
  EXPECT_EQ(palette[104], (Rgb6{41, 1, 0}));
  EXPECT_EQ(palette[126], (Rgb6{63, 23, 0}));
  EXPECT_EQ(palette[4], (Rgb6{42, 0, 0}));
  EXPECT_EQ(ctx.display.textColour, 4);
}

TEST_F(GameOverTest, OnlyEnterEndsTheWait) {
  const ProgramExit end = show({{1, KeyEntry{'x', 0}},
                                {2, KeyEntry{0, scan::kUp}},
                                {2, KeyEntry{27, 0}},
                                {5, KeyEntry{'\r', 0}},
                                {6, KeyEntry{' ', 0}}});
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.reason, EndReason::kGameOver);
  EXPECT_EQ(w.keyPressed, "\r");
  EXPECT_EQ(platform.tick(), 5);
  EXPECT_TRUE(ctx.keys.empty());  // the keys before Enter were all read
}

TEST_F(GameOverTest, WithoutEnterTheScreenNeverEnds) {
  // The headless platform stops a run whose input has ended while it waits.
  const ProgramExit end = show({{1, KeyEntry{'a', 0}}, {3, KeyEntry{27, 0}}});
  EXPECT_EQ(end.status, 3);
  EXPECT_EQ(w.keyPressed, "\x1b");
  EXPECT_EQ(ctx.display.mode, 13);
}

}  // namespace
}  // namespace vs::seqtest
