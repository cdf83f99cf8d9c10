// The title sequence, run headless on a picture made for each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/errors.h"
#include "machine/graphics.h"
#include "sequence_fixture.h"

namespace vs::seqtest {
namespace {

// What the title looked like as each of its phases began.
struct PhaseRecord {
  std::string phase;
  int64_t tick;
  uint32_t seed;
  int mode;
  std::vector<uint8_t> frame;
  Palette palette;
};

class PhaseRecorder : public GameObserver {
 public:
  explicit PhaseRecorder(const HeadlessPlatform& p) : platform_(p) {}
  void titlePhaseBegins(const Context& ctx, const char* phase) override {
    records.push_back({phase, platform_.tick(), ctx.randomSeed, ctx.display.mode,
                       frameCopy(ctx.display), ctx.display.palette});
  }
  const PhaseRecord& at(const std::string& phase) const {
    for (const PhaseRecord& r : records) {
      if (r.phase == phase) return r;
    }
    throw std::runtime_error("phase never began: " + phase);
  }
  std::vector<PhaseRecord> records;

 private:
  const HeadlessPlatform& platform_;
};

constexpr int kFlameTop = 150, kFlameBottom = 177, kFlameLeft = 75, kFlameRight = 240;
constexpr int64_t kDrawsPerFlameRow = 2 * (kFlameRight - kFlameLeft + 1);

class TitleTest : public ::testing::Test {
 protected:
  TitleTest() {
    // A busy picture, dark where the credit line and its flame go.
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        const bool flameArea = y >= 149 && y <= 178 && x >= 74 && x <= 241;
        picture[y * kPictureWidth + x] =
            flameArea ? 0 : static_cast<uint8_t>(1 + (7 * x + 3 * y) % 250);
      }
    }
  }

  void run(std::vector<HeadlessPlatform::ScriptedKey> keys = {}) {
    writeTitlePicture(picture);
    platform.setKeys(std::move(keys));
    runTitle(ctx);
  }
  int pixel(int x, int y) const { return ctx.display.row(y)[x]; }

  WorkingDirectory dir;
  PicturePixels picture{};
  HeadlessPlatform platform;
  PhaseRecorder recorder{platform};
  Context ctx{platform, &recorder};
};

TEST_F(TitleTest, PhasesRunInOrderAndTheTitleEndsReadyForPlay) {
  run();
  std::vector<std::string> phases;
  for (const PhaseRecord& r : recorder.records) phases.push_back(r.phase);
  EXPECT_EQ(phases, (std::vector<std::string>{"picture", "sparkle", "flame", "scroll", "greyBox",
                                              "banner"}));
  EXPECT_TRUE(ctx.errorScreenArmed);
  EXPECT_EQ(ctx.display.mode, 12);
  EXPECT_EQ(ctx.display.textColour, 9);
  EXPECT_TRUE(ctx.display.logicalWindow.active);
  EXPECT_EQ(ctx.display.viewport.x1, 0);
  EXPECT_EQ(ctx.display.viewport.x2, 639);
  // The 640x480 mode with its 2-second pause comes before the grey box.
  EXPECT_EQ(recorder.at("greyBox").mode, 12);
}

TEST_F(TitleTest, PictureIsShownUnderBothRampsWithTheCreditLine) {
  run();
  const PhaseRecord& shown = recorder.at("sparkle");
  ASSERT_EQ(shown.mode, 13);
  const Palette& palette = shown.palette;
  for (int i = 1; i <= 63; ++i) EXPECT_EQ(palette[i], (Rgb6{63, static_cast<uint8_t>(i), 0})) << i;
  EXPECT_EQ(palette[64], (Rgb6{1, 0, 0}));
  EXPECT_EQ(palette[103], (Rgb6{40, 0, 0}));
  EXPECT_EQ(palette[104], (Rgb6{41, 1, 0}));
  EXPECT_EQ(palette[126], (Rgb6{63, 23, 0}));

  // The picture is there outside the credit cells; the credit is 20 cells of
  // colour 126 on black in pixel rows 168..175, columns 80..239.
  EXPECT_EQ(shown.frame[10 * kPictureWidth + 10], picture[10 * kPictureWidth + 10]);
  EXPECT_EQ(shown.frame[199 * kPictureWidth + 319], picture[199 * kPictureWidth + 319]);
  std::vector<int> litPerCell(20, 0);
  for (int y = 149; y <= 178; ++y) {
    for (int x = 74; x <= 241; ++x) {
      const int c = shown.frame[y * kPictureWidth + x];
      const bool inCredit = y >= 168 && y <= 175 && x >= 80 && x <= 239;
      if (!inCredit) {
        EXPECT_EQ(c, 0) << x << "," << y;
      } else {
        EXPECT_TRUE(c == 0 || c == 126) << x << "," << y;
        if (c == 126) ++litPerCell[(x - 80) / 8];
      }
    }
  }
  int usedCells = 0;
  for (int n : litPerCell) usedCells += n > 0;
  EXPECT_GE(usedCells, 15);  // the credit line is words, not a row of blanks
}

TEST_F(TitleTest, SparkleRecoloursEveryLitPixelOfItsAreaAndOnlyThose) {
  // Lit picture pixels at the corners of the sparkle area and just outside it.
  const std::vector<std::pair<int, int>> inside = {
      {75, 165}, {240, 165}, {75, 177}, {240, 177}, {150, 166}};
  const std::vector<std::pair<int, int>> outside = {{74, 165}, {241, 177}, {75, 164}, {240, 178}};
  for (auto [x, y] : inside) picture[y * kPictureWidth + x] = 200;
  for (auto [x, y] : outside) picture[y * kPictureWidth + x] = 77;
  run();

  const PhaseRecord& before = recorder.at("sparkle");
  const PhaseRecord& after = recorder.at("flame");
  ScratchGenerator generator(before.seed);
  int recoloured = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int was = before.frame[y * kPictureWidth + x], now = after.frame[y * kPictureWidth + x];
      const bool area = y >= 165 && y <= 177 && x >= 75 && x <= 240;
      if (area && was > 0) {
        ASSERT_EQ(now, fireColourOf(generator.next())) << x << "," << y;
        ++recoloured;
      } else {
        ASSERT_EQ(now, was) << x << "," << y;
      }
    }
  }
  for (auto [x, y] : inside) EXPECT_NE(after.frame[y * kPictureWidth + x], 200) << x << "," << y;
  EXPECT_GT(recoloured, static_cast<int>(inside.size()));  // the credit line too
  EXPECT_EQ(after.seed, generator.seed()) << "an unlit pixel drew a random number";
}

TEST_F(TitleTest, FlameBurnsExactly2001RowsInEightyNineTicksWithoutAKey) {
  run();
  const PhaseRecord& before = recorder.at("flame");
  const PhaseRecord& after = recorder.at("scroll");
  ScratchGenerator generator(before.seed);
  EXPECT_EQ(generator.drawsUntil(after.seed, 2100 * kDrawsPerFlameRow), 2001 * kDrawsPerFlameRow);
  // One pass per clock tick: 89 passes, the last cut short without a wait.
  EXPECT_EQ(after.tick - before.tick, 88);
  EXPECT_EQ(ctx.world.keyPressed, "");

  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int was = before.frame[y * kPictureWidth + x], now = after.frame[y * kPictureWidth + x];
      if (y >= kFlameTop && y <= kFlameBottom && x >= kFlameLeft && x <= kFlameRight) {
        ASSERT_GE(now, 64) << x << "," << y;
        ASSERT_LE(now, 126) << x << "," << y;
      } else {
        ASSERT_EQ(now, was) << x << "," << y;
      }
    }
  }
}

TEST_F(TitleTest, EnterEndsTheFlameAfterTheRowInProgress) {
  struct Case {
    const char* name;
    std::vector<HeadlessPlatform::ScriptedKey> keys;
    int64_t rows, ticks;
  };
  // Passes 1 and 2 do rows 150..167, 18 rows each; keys pressed at tick 2 are
  // read one per row from the first row of pass 3.
  const KeyEntry enter{'\r', 0}, space{' ', 0}, up{0, scan::kUp};
  const std::vector<Case> cases = {
      {"Enter waiting from the start", {{0, enter}}, 1, 0},
      {"Enter during the third pass", {{2, enter}}, 37, 2},
      {"two other keys read first", {{2, space}, {2, up}, {2, enter}}, 39, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform p;
    PhaseRecorder r(p);
    Context run(p, &r);
    writeTitlePicture(picture);
    p.setKeys(c.keys);
    runTitle(run);
    ScratchGenerator generator(r.at("flame").seed);
    EXPECT_EQ(generator.drawsUntil(r.at("scroll").seed, 100 * kDrawsPerFlameRow),
              c.rows * kDrawsPerFlameRow);
    EXPECT_EQ(r.at("scroll").tick - r.at("flame").tick, c.ticks);
    EXPECT_EQ(run.world.keyPressed, "\r");
  }
}

TEST_F(TitleTest, FlameRowCoolsEachPixelFromItsSampledNeighbourAndTheOneBelow) {
  // Enter waiting from the start lets the flame do row 150 alone.
  for (int x = 74; x <= 241; ++x) {
    picture[150 * kPictureWidth + x] = static_cast<uint8_t>(90 + x % 37);
    picture[151 * kPictureWidth + x] = static_cast<uint8_t>(x % 3 == 0 ? 0 : 120 + x % 11);
  }
  run({{0, KeyEntry{'\r', 0}}});

  // Left to right, each pixel reads one of its row's columns x - 1, x, x + 1
  // (the left one already redone) and the pixel below, both by their first
  // random draw, and cools by the second; never below 64.
  std::vector<int> row(picture.begin() + 150 * kPictureWidth,
                       picture.begin() + 151 * kPictureWidth);
  ScratchGenerator generator(recorder.at("flame").seed);
  for (int x = kFlameLeft; x <= kFlameRight; ++x) {
    const int sampled = static_cast<int>(std::nearbyint(x + generator.next() * 2.0L - 1));
    const int below = picture[151 * kPictureWidth + x];
    const long double cooled = (row[sampled] + below) / 2.0L - generator.next() * 2.0L;
    row[x] = std::max(64, static_cast<int>(std::nearbyint(cooled)));
  }
  const std::vector<uint8_t>& after = recorder.at("scroll").frame;
  for (int x = 0; x < kPictureWidth; ++x) {
    EXPECT_EQ(after[150 * kPictureWidth + x], row[x]) << x;
    EXPECT_EQ(after[151 * kPictureWidth + x], picture[151 * kPictureWidth + x]) << x;
  }
  EXPECT_GT(std::count(row.begin() + kFlameLeft, row.begin() + kFlameRight + 1, 64), 0)
      << "the fixture should reach the floor of 64 somewhere";
}

TEST_F(TitleTest, ScrollBlanksAllButTheBottomTextRowOneTickPerLine) {
  // The screen as each tick of the 256-colour mode ends; the last is the
  // scroll's result, since the mode switch follows it without a wait.
  std::vector<uint8_t> lastFrame;
  int64_t ticksAfterScrollBegan = 0;
  platform.setTickListener([&](int64_t) {
    if (ctx.display.mode != 13) return;
    lastFrame = frameCopy(ctx.display);
    if (!recorder.records.empty() && recorder.records.back().phase == "scroll") {
      ++ticksAfterScrollBegan;
    }
  });
  run();
  ASSERT_EQ(lastFrame.size(), static_cast<size_t>(kPicturePixels));
  EXPECT_EQ(ticksAfterScrollBegan, 25);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int expected = y < 192 ? 0 : picture[y * kPictureWidth + x];
      ASSERT_EQ(lastFrame[y * kPictureWidth + x], expected) << x << "," << y;
    }
  }
}

TEST_F(TitleTest, GreyBoxGrowsFromTheCentreUntilItFillsThePlayArea) {
  std::vector<uint8_t> growing;
  platform.setTickListener([&](int64_t) {
    if (growing.empty() && !recorder.records.empty() &&
        recorder.records.back().phase == "greyBox") {
      growing = frameCopy(ctx.display);
    }
  });
  run();

  // Part way, the grey is one of the boxes: k steps of 3 columns and 2.13
  // rows out from the centre, the first box being columns 322..328, rows
  // 243..247.
  ASSERT_FALSE(growing.empty());
  int left = 640, right = -1, top = 480, bottom = -1, grey = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (growing[y * 640 + x] != 8) continue;
      ++grey;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  const int k = (right - 325) / 3;
  EXPECT_GE(k, 1);
  EXPECT_LT(k, 100);
  EXPECT_EQ(left, 325 - 3 * k);
  EXPECT_EQ(right, 325 + 3 * k);
  float edgeTop = 245.0f, edgeBottom = 245.0f;
  for (int i = 0; i < k; ++i) {
    edgeTop = static_cast<float>(edgeTop - 2.13L);
    edgeBottom = static_cast<float>(edgeBottom + 2.13L);
  }
  EXPECT_EQ(top, static_cast<int>(std::nearbyint(edgeTop)));
  EXPECT_EQ(bottom, static_cast<int>(std::nearbyint(edgeBottom)));
  EXPECT_EQ(grey, (right - left + 1) * (bottom - top + 1));
  EXPECT_LE(left, 322);
  EXPECT_LE(top, 243);

  // Finished: the last box covers columns 16..634, rows 26..464 and no more.
  const std::vector<uint8_t>& done = recorder.at("banner").frame;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 16 && x <= 634 && y >= 26 && y <= 464;
      ASSERT_EQ(done[y * 640 + x], inside ? 8 : 0) << x << "," << y;
    }
  }
}

TEST_F(TitleTest, BannerFillStopsOnlyAtItsColourNineOutline) {
  run();
  // The box (375, 322)-(465, 340) is pixel columns 275..364, rows 222..240;
  // the seam x = 420 is column 319, rows 25..464.
  for (int x = 275; x <= 364; ++x) {
    EXPECT_EQ(pixel(x, 222), 9) << x;
    EXPECT_EQ(pixel(x, 240), 9) << x;
  }
  for (int y = 222; y <= 240; ++y) {
    EXPECT_EQ(pixel(275, y), 9) << y;
    EXPECT_EQ(pixel(364, y), 9) << y;
  }
  // Inside: grey and seam blackened; only the banner text is colour 9.
  int text = 0;
  for (int y = 223; y <= 239; ++y) {
    for (int x = 276; x <= 363; ++x) {
      const int c = pixel(x, y);
      const bool textCells = y >= 224 && x >= 280 && x <= 359;
      ASSERT_TRUE(c == 0 || (textCells && c == 9)) << x << "," << y << " is " << c;
      text += c == 9;
    }
  }
  EXPECT_GT(text, 40);
  EXPECT_EQ(pixel(319, 223), 0);  // the seam inside the box, above the text
  EXPECT_EQ(pixel(277, 230), 0);  // grey inside the box, left of the text
  // Outside everything stays: the grey, and the seam above and below the box.
  EXPECT_EQ(pixel(274, 230), 8);
  EXPECT_EQ(pixel(365, 230), 8);
  EXPECT_EQ(pixel(300, 221), 8);
  EXPECT_EQ(pixel(300, 241), 8);
  EXPECT_EQ(pixel(319, 25), 7);
  EXPECT_EQ(pixel(319, 221), 7);
  EXPECT_EQ(pixel(319, 241), 7);
  EXPECT_EQ(pixel(319, 464), 7);
  EXPECT_EQ(pixel(319, 465), 0);
  EXPECT_EQ(pixel(318, 300), 8);
}

TEST_F(TitleTest, MissingPictureRaisesFileNotFoundWithTheErrorScreenArmed) {
  platform.setKeys({});
  try {
    runTitle(ctx);
    FAIL() << "the title went on without its picture";
  } catch (const GameError& e) {
    EXPECT_EQ(e.code, kErrorFileNotFound);
  }
  EXPECT_TRUE(ctx.errorScreenArmed);
  EXPECT_EQ(recorder.records.size(), 1u);  // stopped in the picture phase
}

}  // namespace
}  // namespace vs::seqtest
