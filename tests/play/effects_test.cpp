#include <vector>

#include "play_fixture.h"

namespace vs::playtest {
namespace {

class Effects : public PlayFixture {
 protected:
  Effects() {
    platform.recordTones(true);
    parkStars();
  }
  std::vector<int> frequencies() const {
    std::vector<int> f;
    for (const auto& t : platform.tones()) f.push_back(t.frequency);
    return f;
  }
  // Inner ring radius drawn this frame, or -1 for none: the rings are
  // yellow, yellow, red, red, dark red, dark red from the inside out.
  int innerRing(int cx, int cy) const {
    for (int r = 0; r <= 16; ++r) {
      const int colours[] = {14, 14, 4, 4, 11, 11};
      bool all = true;
      for (int k = 0; k < 6; ++k) all = all && colourNear(cx, cy, r + k, 0) == colours[k];
      if (all && colourNear(cx, cy, r + 6, 0) == 0 && (r == 0 || colourNear(cx, cy, r - 1, 0) == 0))
        return r;
    }
    return -1;
  }
};

TEST_F(Effects, CuesPlayInOrderAndClear) {
  w.fireSound = "true";
  w.hitSound = "true";
  updateEffects(ctx);
  EXPECT_EQ(frequencies(), (std::vector<int>{2000, 4000, 6000, 8000, 200}));
  EXPECT_EQ(w.fireSound, "false");
  EXPECT_EQ(w.hitSound, "false");
  // 0.04 ticks: each cue is one step of 2048 cycles.
  for (const auto& t : platform.tones()) EXPECT_EQ(t.end - t.start, 2048);
  updateEffects(ctx);
  EXPECT_EQ(platform.tones().size(), 5u) << "cleared cues do not repeat";
}

TEST_F(Effects, OnlyTheExactWordsCount) {
  w.hitSound = "true";
  w.fireSound = "True";
  updateEffects(ctx);
  EXPECT_EQ(frequencies(), (std::vector<int>{200}));
  EXPECT_EQ(w.fireSound, "True");
}

TEST_F(Effects, SoundSwitchOffKeepsTheCuesButNotTheRings) {
  w.soundSwitch = "off";
  w.fireSound = "true";
  w.hitSound = "true";
  w.explosionActive = "true";
  w.explosionX = 400;
  w.explosionY = 300;
  updateEffects(ctx);
  EXPECT_TRUE(platform.tones().empty());
  EXPECT_EQ(w.fireSound, "true");
  EXPECT_EQ(w.hitSound, "true");
  EXPECT_EQ(w.explosionRadius, 3);
}

TEST_F(Effects, NoExplosionBeforeTheFirstHit) {
  setPixel(ctx.display, 400, 300, 5);
  w.explosionX = 400;
  w.explosionY = 300;
  updateEffects(ctx);
  EXPECT_EQ(w.explosionRadius, -5);
  EXPECT_EQ(colourAt(400, 300), 5);
}

// From -5 (the first explosion) rings show at 3 and 11; from -8 at 0, 8 and
// 16. The ending frame erases the square and leaves -8.
TEST_F(Effects, ExplosionStages) {
  struct Case {
    int16_t start;
    std::vector<int> rings;
  };
  for (const Case& c : {Case{-5, {3, 11}}, Case{-8, {0, 8, 16}}}) {
    w.explosionActive = "true";
    w.explosionRadius = c.start;
    w.explosionX = 400;
    w.explosionY = 300;
    std::vector<int> seen;
    while (w.explosionActive == "true" && seen.size() < 10) {
      setPixel(ctx.display, 424, 324, 5);  // a corner of the 25-unit square
      updateEffects(ctx);
      EXPECT_EQ(colourAt(424, 324), 0);
      if (w.explosionActive == "true") seen.push_back(innerRing(400, 300));
    }
    EXPECT_EQ(seen, c.rings) << "from " << c.start;
    EXPECT_EQ(w.explosionActive, "false");
    EXPECT_EQ(w.explosionRadius, -8);
    EXPECT_EQ(colourNear(400, 300, c.rings.back(), 0), 0) << "the last rings are erased";
  }
}

// A restart while the rings run moves the centre and keeps the stage.
TEST_F(Effects, RestartCarriesTheStageToTheNewCentre) {
  w.explosionActive = "true";
  w.explosionRadius = -8;
  w.explosionX = 400;
  w.explosionY = 300;
  updateEffects(ctx);
  w.explosionX = 500;
  w.explosionY = 400;
  updateEffects(ctx);
  EXPECT_EQ(innerRing(500, 400), 8);
  EXPECT_EQ(colourNear(400, 300, 0, 0), 14) << "the old square is left for the rocks step";
}

}  // namespace
}  // namespace vs::playtest
