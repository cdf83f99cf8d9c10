// Screen modes, palettes, viewport and logical window.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "display_fixture.h"
#include "machine/display_state.h"
#include "machine/graphics.h"
#include "machine/turtle.h"

namespace vs::testing {
namespace {

using ModesTest = DisplayTest;

// Window, viewport, turtle and text cursor are all given unusual values first, so each default
// checked below must come from the mode change itself.
TEST(ScreenModes, EachModeSetsItsGeometryTextGridAndDefaults) {
  struct Case {
    int mode, width, height, columns, rows, colour, centreX, centreY;
  };
  for (const Case c : {Case{12, 640, 480, 80, 30, 15, 320, 240},
                       Case{13, 320, 200, 40, 25, 15, 160, 100}, Case{0, 0, 0, 80, 25, 7, 0, 0}}) {
    SCOPED_TRACE(c.mode);
    auto owned = std::make_unique<DisplayState>();
    DisplayState& d = *owned;
    setScreenMode(d, 12);
    setScreenMode(d, 13);  // leave the start mode in every case
    setLogicalWindow(d, 0, 0, 10, 10);
    setViewport(d, 1, 1, 5, 5, 3, std::nullopt);
    drawTurtle(d, "s8ta30");
    d.textRow = 5, d.textColumn = 7, d.textColour = 2;
    // Setting the current mode again changes nothing, and the display is in mode 13 here. Passing
    // through mode 0 makes the switch to 13 a real one; in the mode 0 case this call does the
    // reset and the next has no effect.
    setScreenMode(d, 0);
    setScreenMode(d, c.mode);

    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.textColumns, c.columns);
    EXPECT_EQ(d.textRows, c.rows);
    EXPECT_EQ(d.textColour, c.colour);
    EXPECT_EQ(d.textRow, 1);
    EXPECT_EQ(d.textColumn, 1);
    EXPECT_EQ(d.pixelCursorX, c.centreX);
    EXPECT_EQ(d.pixelCursorY, c.centreY);
    EXPECT_FLOAT_EQ(d.logicalCursorX, static_cast<float>(c.centreX));
    EXPECT_FALSE(d.logicalWindow.active);
    EXPECT_FALSE(d.viewportSet);
    EXPECT_EQ(d.turtleScale, 0);
    EXPECT_FALSE(d.turtleRotating);
    // Mode 0 has a width and height of 0, so it has no last pixel column or row to check.
    if (c.mode != 0) {
      EXPECT_EQ(d.viewport.x2, c.width - 1);
      EXPECT_EQ(d.viewport.y2, c.height - 1);
      EXPECT_TRUE(litPixels(d).empty());
    }
  }
}

TEST_F(ModesTest, SwitchingClearsTheScreenButTheSameModeChangesNothing) {
  fillBox(d, 0, 0, 9, 9, 5);
  setScreenMode(d, 12);
  EXPECT_EQ(getPixel(d, 3, 3), 5);
  setScreenMode(d, 13);
  setScreenMode(d, 12);
  EXPECT_EQ(getPixel(d, 3, 3), 0);
}

// The rejected call must also leave the current mode in place.
TEST_F(ModesTest, OnlyModes0_12And13Exist) {
  EXPECT_EQ(errorOf([&] { setScreenMode(d, 7); }), 5);
  EXPECT_EQ(d.mode, 12);
}

// Both default palettes have to agree on their first 16 entries. Entry 6 breaks the pattern of its
// neighbours, with green at 21 rather than 42.
TEST(DefaultPalettes, SixteenColourSet) {
  const Rgb6 expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kDefaultPalette16[i], expected[i]) << i;
    EXPECT_EQ(kDefaultPalette256[i], expected[i]) << i;
  }
}

TEST(DefaultPalettes, WellKnownEntriesOfThe256ColourSet) {
  struct Entry {
    int index;
    Rgb6 rgb;
  };
  // The samples from 32 on include the start of each group of 24 entries: 32, 56, 80 and so on up
  // to 224. Nine such groups end at 247, and black follows from 248.
  const Entry entries[] = {
      {16, {0, 0, 0}},     {17, {5, 5, 5}},    {23, {24, 24, 24}}, {31, {63, 63, 63}},
      {32, {0, 0, 63}},    {33, {16, 0, 63}},  {36, {63, 0, 63}},  {40, {63, 0, 0}},
      {42, {63, 31, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},   {52, {0, 63, 63}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}}, {63, {63, 31, 39}}, {80, {45, 45, 63}},
      {103, {45, 49, 63}}, {104, {0, 0, 28}},  {112, {28, 0, 0}},  {128, {14, 14, 28}},
      {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}},  {224, {11, 11, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Entry& e : entries) EXPECT_EQ(kDefaultPalette256[e.index], e.rgb) << e.index;
  // The samples cover few entries, so the range 0 to 63 is checked over the whole table.
  for (const Rgb6& c : kDefaultPalette256) {
    EXPECT_LE(c.r, 63);
    EXPECT_LE(c.g, 63);
    EXPECT_LE(c.b, 63);
  }
}

// Entering mode 13 loads all 256 defaults, but entering mode 12 reloads only the low entries. The
// value written to 200 therefore survives while entry 4 returns to its default.
TEST_F(ModesTest, Mode12KeepsTheUpperEntriesMode13Left) {
  setScreenMode(d, 13);
  writeDacEntry(d, 200, 1, 2, 3);
  writeDacEntry(d, 4, 9, 9, 9);
  EXPECT_EQ(d.palette[100], kDefaultPalette256[100]);
  setScreenMode(d, 12);
  EXPECT_EQ(d.palette[200], (Rgb6{1, 2, 3}));
  EXPECT_EQ(d.palette[100], kDefaultPalette256[100]);
  EXPECT_EQ(d.palette[4], (Rgb6{42, 0, 0}));
}

// Pixels hold an index, not a colour, so getPixel still returns 7 after the entry changes. The
// value packs blue * 65536 + green * 256 + red, so red is the lowest byte. A value of -1 leaves
// the entry unchanged.
TEST_F(ModesTest, PaletteEntryChangesTheColourOfPixelsAlreadyDrawn) {
  drawLine(d, 10, 10, 20, 10, 7);
  setPaletteEntry(d, 7, 1973790);  // 65536 * 30 + 256 * 30 + 30
  EXPECT_EQ(d.palette[7], (Rgb6{30, 30, 30}));
  EXPECT_EQ(getPixel(d, 15, 10), 7);
  setPaletteEntry(d, 3, 65536 * 1 + 256 * 2 + 63);
  EXPECT_EQ(d.palette[3], (Rgb6{63, 2, 1}));
  setPaletteEntry(d, 3, -1);
  EXPECT_EQ(d.palette[3], (Rgb6{63, 2, 1}));
}

// In each component 64 is the first value too large. The -1 that means "no change" is the sole
// negative value accepted here; -2 fails. The highest index follows the mode: 15 in mode 12, 255
// in mode 13.
TEST_F(ModesTest, PaletteEntryOutsideItsRulesIsRejected) {
  const Rgb6 before = d.palette[5];
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 5, 64); }), 5);        // red 64
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 5, 64 << 8); }), 5);   // green 64
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 5, 64 << 16); }), 5);  // blue 64
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 5, 1 << 24); }), 5);   // top byte
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 5, -2); }), 5);        // top byte
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 16, 0); }), 5);        // mode 12: 0..15
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, -1, 0); }), 5);
  EXPECT_EQ(d.palette[5], before);
  setScreenMode(d, 13);
  setPaletteEntry(d, 255, 63 << 16);
  EXPECT_EQ(d.palette[255], (Rgb6{0, 0, 63}));
  EXPECT_EQ(errorOf([&] { setPaletteEntry(d, 256, 0); }), 5);
}

TEST_F(ModesTest, DacWriteTakesComponentsModulo64WithoutChecks) {
  // Each component keeps its low six bits: 69 gives 5, 130 gives 130 - 128 = 2, and -1 gives 63.
  // setPaletteEntry raises error 5 for components above 63 instead.
  writeDacEntry(d, 77, 64 + 5, 130, -1);
  EXPECT_EQ(d.palette[77], (Rgb6{5, 2, 63}));
}

TEST_F(ModesTest, GameWindowMapsOntoTheWholeScreen) {
  useGameWindow();
  struct Case {
    double logical;
    int column, row;
  };
  // One number serves as both x and y, and -1 marks the axis that is not checked. 740 is the right
  // edge of the window, for example, but lies below its bottom edge at 580.
  for (const Case c :
       {Case{100, 0, 0}, Case{740, 639, -1}, Case{420, 319, -1}, Case{580, -1, 479},
        Case{340, -1, 240}, Case{125, -1, 25}, Case{566, -1, 465}, Case{110, 10, 10}}) {
    SCOPED_TRACE(c.logical);
    const PixelPoint p = mapPoint(d, c.logical, c.logical);
    if (c.column >= 0) {
      EXPECT_EQ(p.x, c.column);
    }
    if (c.row >= 0) {
      EXPECT_EQ(p.y, c.row);
    }
  }
}

TEST_F(ModesTest, WindowCornersAreSortedAndTheLogicalCursorFollowsThePixelCursor) {
  // Both corners are passed in reverse; after sorting, the smaller y is still at the top of the
  // screen.
  setLogicalWindow(d, 740, 580, 100, 100);
  EXPECT_EQ(mapPoint(d, 740, 100).x, 639);
  EXPECT_EQ(mapPoint(d, 740, 100).y, 0);
  // The pixel cursor stands at the screen centre (320, 240).
  EXPECT_NEAR(d.logicalCursorX, 100 + 320 * 640.0 / 639, 1e-3);
  // The inverse mapping divides by the scale: 480 logical units cover 479 pixel steps, so row 240
  // lies at about 340.5. A window without width or height has no such scale and raises 5.
  EXPECT_NEAR(d.logicalCursorY, 100 + 240 * 480.0 / 479, 1e-3);
  EXPECT_EQ(errorOf([&] { setLogicalWindow(d, 5, 0, 5, 10); }), 5);
  EXPECT_EQ(errorOf([&] { setLogicalWindow(d, 0, 3, 10, 3); }), 5);
}

TEST_F(ModesTest, WithoutWindowRealsGoToTheNearestPixelHalvesToEven) {
  EXPECT_EQ(mapPoint(d, 2.5, 3.5).x, 2);
  EXPECT_EQ(mapPoint(d, 2.5, 3.5).y, 4);
  EXPECT_EQ(mapPoint(d, -2.5, 0.6).x, -2);
  EXPECT_EQ(mapPoint(d, -2.5, 0.6).y, 1);
  // Mapped from the real itself, not from its nearest single (101.5).
  EXPECT_EQ(mapPoint(d, 101.4999999, 0).x, 101);
  setPixel(d, 101.4999999, 0, 1);
  EXPECT_EQ(d.pixelCursorX, 101);
  // The logical cursor is a single and holds 101.5, which would round to 102. The pixel cursor has
  // to come from the argument, not from this stored value.
  EXPECT_EQ(d.logicalCursorX, 101.5f);
}

// Each axis is sorted by itself: the first call swaps only x, the second only y.
TEST_F(ModesTest, ViewportCornersInEitherOrder) {
  setViewport(d, 320, 25, 316, 465, std::nullopt, std::nullopt);
  EXPECT_EQ(d.viewport.x1, 316);
  EXPECT_EQ(d.viewport.x2, 320);
  EXPECT_EQ(d.viewport.y1, 25);
  EXPECT_EQ(d.viewport.y2, 465);
  setViewport(d, 10, 30, 20, 5, std::nullopt, std::nullopt);
  EXPECT_EQ(d.viewport.y1, 5);
  EXPECT_EQ(d.viewport.y2, 30);
}

TEST_F(ModesTest, PlayViewportBorderLiesOnePixelOutside) {
  setViewport(d, 15, 25, 635, 465, std::nullopt, 9);
  for (int x = 14; x <= 636; ++x) {
    // Read through row because the border lies outside the viewport, where getPixel returns -1.
    ASSERT_EQ(d.row(24)[x], 9) << x;
    ASSERT_EQ(d.row(466)[x], 9) << x;
  }
  for (int y = 24; y <= 466; ++y) {
    ASSERT_EQ(d.row(y)[14], 9) << y;
    ASSERT_EQ(d.row(y)[636], 9) << y;
  }
  // Two rows of 623 pixels, from 14 to 636, and two columns of 441 between them, so the corners
  // are counted once and nothing else is lit.
  EXPECT_EQ(litPixels(d).size(), 2u * 623 + 2u * 441);
}

TEST_F(ModesTest, BorderAtTheScreenEdgeIsClippedToTheScreen) {
  // With the viewport covering the screen, all four border sides fall outside it and none is
  // drawn.
  setViewport(d, 0, 0, 639, 479, std::nullopt, 4);
  EXPECT_TRUE(litPixels(d).empty());
  // Here only the left side, at x = -1, is lost; the top side lands on row 0 and the others on
  // column 11 and row 11.
  setViewport(d, 0, 1, 10, 10, std::nullopt, 4);
  EXPECT_EQ(d.row(0)[0], 4);
  EXPECT_EQ(d.row(0)[11], 4);
  EXPECT_EQ(d.row(11)[11], 4);
}

TEST_F(ModesTest, FillAndBorderAreDrawnOnEveryCallAndOnlyWhenGiven) {
  setViewport(d, 100, 100, 110, 110, std::nullopt, std::nullopt);
  EXPECT_TRUE(litPixels(d).empty());
  // The same rectangle as before, so the drawing must not depend on the viewport having changed.
  // The border is the rim of a 13 by 13 square around 11 by 11 pixels: 169 - 121 = 48 = 4 * 12.
  setViewport(d, 100, 100, 110, 110, 2, 9);
  EXPECT_EQ(d.row(100)[100], 2);
  EXPECT_EQ(d.row(110)[110], 2);
  EXPECT_EQ(d.row(99)[99], 9);
  EXPECT_EQ(d.row(111)[105], 9);
  EXPECT_EQ(litPixels(d).size(), 11u * 11 + 4u * 12);

  // The old border lies outside the viewport, so the viewport must be lifted before the box in
  // colour 0 can erase it.
  resetViewport(d);
  fillBox(d, 90, 90, 120, 120, 0);
  setViewport(d, 100, 100, 110, 110, std::nullopt, 9);
  EXPECT_EQ(d.row(99)[99], 9);
  EXPECT_EQ(d.row(105)[105], 0);
  EXPECT_EQ(litPixels(d).size(), 4u * 12);
}

TEST_F(ModesTest, ViewportClipsButNeverMovesCoordinates) {
  useGameWindow();
  setViewport(d, 15, 25, 635, 465, std::nullopt, std::nullopt);
  // The same pixel as without a viewport: coordinates are not counted from the viewport's corner.
  EXPECT_EQ(mapPoint(d, 420, 340).x, 319);
  EXPECT_EQ(mapPoint(d, 420, 340).y, 240);
  setPixel(d, 110, 110, 3);  // pixel (10, 10): outside
  EXPECT_EQ(d.row(10)[10], 0);
  setPixel(d, 130, 130, 3);  // pixel (30, 30)
  EXPECT_EQ(d.row(30)[30], 3);
}

TEST_F(ModesTest, ViewportChangesCentreTheCursorsAndResetTheTurtle) {
  useGameWindow();
  drawTurtle(d, "s3ta90");
  // Takes the cursors away from the centre, so that their return is visible.
  setPixel(d, 200, 200, 1);
  setViewport(d, 15, 25, 635, 465, std::nullopt, std::nullopt);
  EXPECT_EQ(d.turtleScale, 0);
  EXPECT_FALSE(d.turtleRotating);
  // This is the centre of the screen, not of the viewport, whose middle would be (325, 245). The
  // logical cursor is worked back from this pixel through the window, which stays active.
  EXPECT_EQ(d.pixelCursorX, 320);
  EXPECT_EQ(d.pixelCursorY, 240);
  EXPECT_NEAR(d.logicalCursorX, 100 + 320 / d.logicalWindow.xScale, 1e-3);
  EXPECT_TRUE(d.logicalWindow.active);

  drawTurtle(d, "s8");
  setPixel(d, 200, 200, 1);
  resetViewport(d);
  EXPECT_EQ(d.turtleScale, 0);
  EXPECT_EQ(d.pixelCursorX, 320);
  EXPECT_EQ(d.viewport.x2, 639);
  EXPECT_TRUE(d.logicalWindow.active);
}

// A viewport needs different corners on both axes and must lie on the screen; 640 and 480 are each
// one too many. A fill and a border are passed so that drawing ahead of the check would leave
// pixels behind.
TEST_F(ModesTest, ViewportOutsideItsRulesIsRejectedWithoutDrawing) {
  const PixelRect before = d.viewport;
  for (const PixelRect r :
       {PixelRect{5, 5, 5, 20}, PixelRect{5, 5, 20, 5}, PixelRect{-1, 5, 20, 20},
        PixelRect{5, -1, 20, 20}, PixelRect{5, 5, 640, 20}, PixelRect{5, 5, 20, 480}}) {
    EXPECT_EQ(errorOf([&] { setViewport(d, r.x1, r.y1, r.x2, r.y2, 2, 9); }), 5);
  }
  EXPECT_EQ(d.viewport.x2, before.x2);
  EXPECT_TRUE(litPixels(d).empty());
}

TEST_F(ModesTest, ClearScreenFillsOnlyTheViewportWhileOneIsSet) {
  fillBox(d, 0, 0, 639, 479, 6);
  d.textRow = 4, d.textColumn = 9;
  // While a viewport is set, clearScreen leaves the text cursor where it is; after resetViewport
  // it also sends it back to row 1, column 1.
  setViewport(d, 10, 10, 19, 19, std::nullopt, std::nullopt);
  clearScreen(d);
  EXPECT_EQ(d.row(10)[10], 0);
  EXPECT_EQ(d.row(19)[19], 0);
  EXPECT_EQ(d.row(9)[10], 6);
  EXPECT_EQ(d.row(20)[20], 6);
  EXPECT_EQ(d.textRow, 4);
  resetViewport(d);
  clearScreen(d);
  EXPECT_TRUE(litPixels(d).empty());
  EXPECT_EQ(d.textRow, 1);
  EXPECT_EQ(d.textColumn, 1);
}

TEST_F(ModesTest, ClearScreenInTextModeBlanksTheGrid) {
  setScreenMode(d, 0);
  // A cell beyond the first 80, so blanking just one row's worth of cells would not pass.
  d.textGrid[81].ch = 'X';
  d.textRow = 3;
  clearScreen(d);
  EXPECT_EQ(d.textGrid[81].ch, ' ');
  EXPECT_EQ(d.textRow, 1);
}

TEST_F(ModesTest, DrawingAndReadingInTextModeRaise5) {
  setScreenMode(d, 0);
  // Reading a pixel and running an empty turtle string must fail too: the mode is checked even
  // when there is nothing to draw.
  const std::function<void()> calls[] = {
      [&] { setViewport(d, 1, 1, 5, 5, std::nullopt, std::nullopt); },
      [&] { resetViewport(d); },
      [&] { setLogicalWindow(d, 0, 0, 1, 1); },
      [&] { setPixel(d, 1, 1, 1); },
      [&] { getPixel(d, 1, 1); },
      [&] { drawLine(d, 1, 1, 2, 2, 1); },
      [&] { drawBox(d, 1, 1, 2, 2, 1); },
      [&] { fillBox(d, 1, 1, 2, 2, 1); },
      [&] { drawCircle(d, 1, 1, 1, 1); },
      [&] { paintRegion(d, 1, 1, 1, 2); },
      [&] { paintRegionRelative(d, 1, 1, 1, 2); },
      [&] { drawTurtle(d, ""); },
  };
  for (const auto& call : calls) EXPECT_EQ(errorOf(call), 5);
}

}  // namespace
}  // namespace vs::testing
