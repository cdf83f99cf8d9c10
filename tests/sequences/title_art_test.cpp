// The game's own title picture and its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "machine/graphics.h"
#include "sequence_fixture.h"

namespace vs::seqtest {
namespace {

TEST(TitleArtTest, PictureFileLoadsPixelForPixel) {
  auto pixels = std::make_unique<PicturePixels>();
  // Since 31 is odd, 256 consecutive pixels take 256 different values, so a load shifted by one
  // byte or one row fails the comparison.
  for (int i = 0; i < kPicturePixels; ++i) (*pixels)[i] = static_cast<uint8_t>(i * 31 % 256);
  const std::vector<uint8_t> file = encodePictureFile(*pixels);
  ASSERT_EQ(file.size(), 64007u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 7),
            (std::vector<uint8_t>{0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA}));

  // Must exist before the picture is written: the file name is relative, and this object makes its
  // scratch folder the working folder while it lives.
  WorkingDirectory dir;
  writeTitlePicture(*pixels, "picture.vsk");
  HeadlessPlatform platform;
  Context ctx(platform);
  setScreenMode(ctx.display, 13);
  loadPicture(ctx, "picture.vsk");
  EXPECT_TRUE(std::equal(pixels->begin(), pixels->end(), ctx.display.frameBuffer.begin()));
}

TEST(TitleArtTest, PaletteIsTheOneTheTitleShowsThePictureIn) {
  const Palette palette = titlePalette();
  auto defaults = std::make_unique<DisplayState>();
  setScreenMode(*defaults, 13);
  EXPECT_EQ(palette[0], defaults->palette[0]);
  for (int i = 1; i <= 63; ++i) EXPECT_EQ(palette[i], (Rgb6{63, static_cast<uint8_t>(i), 0})) << i;
  // Green stays 0 up to j = 40, so entry 103 is (40, 0, 0); then it climbs with red to (63, 23, 0)
  // at entry 126.
  for (int j = 1; j <= 63; ++j) {
    EXPECT_EQ(palette[63 + j],
              (Rgb6{static_cast<uint8_t>(j), static_cast<uint8_t>(std::max(0, j - 40)), 0}))
        << j;
  }
  for (int i = 127; i < 256; ++i) EXPECT_EQ(palette[i], defaults->palette[i]) << i;
}

TEST(TitleArtTest, NearestEntryPrefersTheExactAndTheLowestColour) {
  const Palette palette = titlePalette();
  EXPECT_EQ(nearestEntry(palette, 63, 20, 0), 20);
  EXPECT_EQ(nearestEntry(palette, 40, 0, 0), 103);
  // Several entries are black; a tie goes to the lowest index.
  EXPECT_EQ(nearestEntry(palette, 0, 0, 0), 0);  // not one of the later blacks
  EXPECT_EQ(nearestEntry(palette, 63, 20.4, 0.3), 20);
  // The answer lies past both ramps, so the search must cover the mode's default colours too.
  EXPECT_EQ(nearestEntry(palette, 14.2, 14, 27.6), 128);
}

TEST(TitleArtTest, ArtLeavesTheCreditAndFlameAreaDark) {
  auto pixels = std::make_unique<PicturePixels>();
  drawTitleArt(*pixels);
  int lit = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const int c = (*pixels)[y * kPictureWidth + x];
      // One pixel wider than the flame's columns 75..240 and one row below its last row, 177: a
      // flame pixel samples columns x - 1 to x + 1 and the row beneath, so lit art there would
      // feed into it.
      if (y >= 150 && y <= 178 && x >= 74 && x <= 241) {
        ASSERT_EQ(c, 0) << x << "," << y;
      }
      lit += c != 0;
    }
  }
  EXPECT_GT(lit, kPicturePixels / 4);  // a picture, not a blank screen
}

}  // namespace
}  // namespace vs::seqtest
