/*
 * Checks how a display state becomes 32-bit pixels and where the picture lands in a window. The
 * tests poke palette entries, frame-buffer bytes or text cells straight into a DisplayState,
 * render it into a buffer they size themselves, and compare single pixels or whole pictures.
 * Pixels are 0xAARRGGBB with alpha always FF, so a plain 0 in a buffer marks a pixel that was not
 * drawn. The layout test needs no display state, only sizes.
 */
#include "platform/shared/screen_pixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/graphics.h"
#include "machine/text.h"
#include "runner/screen_dump.h"

namespace vs {
namespace {

// Multiplying by four alone would leave 63 at 252 and 16 at 64; the expected 255 and 65 hold the
// scale to the full eight bits.
TEST(Picture, WidensSixBitComponentsToTheFullRange) {
  EXPECT_EQ(widenComponent(0), 0);
  EXPECT_EQ(widenComponent(1), 4);
  EXPECT_EQ(widenComponent(16), 65);
  EXPECT_EQ(widenComponent(42), 170);
  EXPECT_EQ(widenComponent(63), 255);
}

TEST(Picture, GraphicsModesShowIndicesThroughThePalette) {
  DisplayState d;
  setScreenMode(d, 13);
  writeDacEntry(d, 200, 63, 0, 32);
  d.frameBuffer[5 + 320 * 7] = 200;
  ASSERT_EQ(pictureSize(d).width, 320);
  ASSERT_EQ(pictureSize(d).height, 200);
  std::vector<uint32_t> out(320 * 200);
  renderPicture(d, out.data());
  EXPECT_EQ(out[5 + 320 * 7], 0xFFFF0082u);
  EXPECT_EQ(out[0], 0xFF000000u);

  setScreenMode(d, 12);
  // The very last pixel, index 307199, so a picture one row or column short fails here.
  d.frameBuffer[639 + 640 * 479] = 9;  // light blue (21, 21, 63)
  // The mode 13 buffer holds only 64000 pixels; mode 12 writes 307200, so it must grow before
  // rendering.
  out.assign(640 * 480, 0);
  renderPicture(d, out.data());
  EXPECT_EQ(out[639 + 640 * 479], 0xFF5555FFu);
}

TEST(Picture, TextGridIsDrawnInEightBySixteenGlyphs) {
  DisplayState d;  // starts in text mode
  // Row 2, column 4: the glyph's top left pixel is at x 32, y 32.
  d.textGrid[2 * 80 + 4] = TextCell{'A', 14};
  const PictureSize size = pictureSize(d);
  ASSERT_EQ(size.width, 640);
  ASSERT_EQ(size.height, 400);
  std::vector<uint32_t> out(640 * 400);
  renderPicture(d, out.data());
  const uint32_t yellow = 0xFF000000u | widenComponent(d.palette[14].r) << 16 |
                          widenComponent(d.palette[14].g) << 8 | widenComponent(d.palette[14].b);
  int lit = 0;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 8; ++c) {
      const bool set = (kGlyphs8x16['A'][r] & (0x80 >> c)) != 0;
      const uint32_t px = out[static_cast<size_t>((2 * 16 + r) * 640 + 4 * 8 + c)];
      EXPECT_EQ(px, set ? yellow : 0xFF000000u) << r << "," << c;
      lit += set;
    }
  }
  // Were the glyph blank, the loop above would pass by comparing black with black.
  EXPECT_GT(lit, 10);
  // Partial rows give the same pixels as the whole picture.
  std::vector<uint32_t> rows(640 * 400, 0);
  // The end row is excluded, and rows land at their place in a whole-picture buffer. Row 33 is the
  // second row of the letter's cell, so drawing starts in mid-glyph.
  renderPictureRows(d, paletteColours(d), 33, 40, rows.data());
  for (size_t i = 33 * 640; i < 40 * 640; ++i) ASSERT_EQ(rows[i], out[i]);
  // Row 32 must stay untouched: even a black pixel drawn there would read 0xFF000000, not 0.
  EXPECT_EQ(rows[32 * 640 + 33], 0u);
}

// The window and the runner's dumps draw the text grid from one rendering:
// colours 16..31 show as 0..15, always on colour 0.
TEST(Picture, TextGridLooksTheSameInTheWindowAndTheDumps) {
  DisplayState d;
  setScreenMode(d, 12);
  setScreenMode(d, 0);                 // as the error screen does: the 16 colours loaded
  d.textGrid[0] = TextCell{0xDB, 30};  // a full block in yellow, 14 + 16
  d.textGrid[1] = TextCell{'a', 23};   // light grey, 7 + 16
  d.textGrid[24 * 80 + 79] = TextCell{'Z', 9};
  d.textGrid[5] = TextCell{' ', 31};

  std::vector<uint32_t> window(640 * 400);
  renderPicture(d, window.data());
  IndexedImage dump;
  renderIndexed(d, dump);
  ASSERT_EQ(dump.width, 640);
  ASSERT_EQ(dump.height, 400);
  for (size_t i = 0; i < window.size(); ++i) {
    // The dump's palette is packed as three bytes per colour, so index 14 starts at byte 42.
    const uint8_t* rgb = &dump.palette[3 * static_cast<size_t>(dump.pixels[i])];
    const uint32_t dumped = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    ASSERT_EQ(window[i], dumped) << "pixel " << i % 640 << "," << i / 640;
  }
  EXPECT_EQ(dump.pixels[0], 14);
  EXPECT_EQ(dump.pixels[15 * 640 + 7], 14);         // the block fills its cell
  EXPECT_EQ(window[5 * 8 + 3 * 640], 0xFF000000u);  // a space of colour 31: all black
}

// The last two numbers of a layout are the stage, the source enlarged by a whole factor on each
// axis, rounded up to cover the target. For 1440x1080 from 640x480 the factor 2.25 becomes 3,
// giving 1920x1440; for 1280x960 from 320x200 the factors are 4 and 4.8, giving 1280x1000. Where
// both divide exactly, the stage is 0x0.
TEST(Picture, LayoutKeepsFourToThreeAndEnlargesByWholeFactorsAtOrAboveTheTarget) {
  struct Case {
    int outWidth, outHeight;
    PictureSize source;
    PictureLayout expected;
  } cases[] = {
      {1280, 960, {640, 480}, {0, 0, 1280, 960, 0, 0}},            // exact: nearest only
      {1280, 1024, {640, 480}, {0, 32, 1280, 960, 0, 0}},          // letterboxed
      {1920, 1080, {640, 480}, {240, 0, 1440, 1080, 1920, 1440}},  // pillarboxed, sharp
      {1000, 750, {640, 480}, {0, 0, 1000, 750, 1280, 960}},
      {500, 400, {640, 480}, {0, 12, 500, 375, 640, 480}},     // smaller than the picture
      {1280, 960, {320, 200}, {0, 0, 1280, 960, 1280, 1000}},  // tall pixels
      {1600, 1200, {320, 200}, {0, 0, 1600, 1200, 0, 0}},      // 5:6 pixels exactly
      {1280, 960, {640, 400}, {0, 0, 1280, 960, 1280, 1200}},  // the text screen
  };
  for (const Case& c : cases) {
    const PictureLayout l = layoutPicture(c.outWidth, c.outHeight, c.source);
    const PictureLayout& e = c.expected;
    EXPECT_EQ(l.x, e.x) << c.outWidth << "x" << c.outHeight;
    EXPECT_EQ(l.y, e.y) << c.outWidth << "x" << c.outHeight;
    EXPECT_EQ(l.width, e.width) << c.outWidth << "x" << c.outHeight;
    EXPECT_EQ(l.height, e.height) << c.outWidth << "x" << c.outHeight;
    EXPECT_EQ(l.stageWidth, e.stageWidth) << c.outWidth << "x" << c.outHeight;
    EXPECT_EQ(l.stageHeight, e.stageHeight) << c.outWidth << "x" << c.outHeight;
  }
  // An output without area must give an empty layout.
  EXPECT_EQ(layoutPicture(0, 0, {640, 480}).width, 0);
}

}  // namespace
}  // namespace vs
