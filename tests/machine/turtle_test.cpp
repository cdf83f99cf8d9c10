// The turtle command language of the outlines.
#include "machine/turtle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display_fixture.h"
#include "machine/display_state.h"
#include "machine/graphics.h"

namespace vs::testing {
namespace {

// Runs turtle texts on the fixture's display d and checks what they leave behind: lit pixels,
// cursor, colour, angle and error number. A test first places the turtle with a pixel of colour 0,
// which sets the start without lighting anything. Scale, angle and position live in d and carry
// over from call to call, so the order of calls within a test matters. Expected shapes are drawn
// as plain lines on a separate screen and compared by position.
class TurtleTest : public DisplayTest {
 protected:
  // Places the turtle at pixel (x, y) the way the game does.
  void placeAt(int x, int y) { setPixel(d, x, y, 0); }

  std::pair<int, int> cursor() const { return {d.pixelCursorX, d.pixelCursorY}; }

  // Pixels of a line drawn with the screen's own line walk, for comparing
  // shapes against their segments.
  static Pixels linePixels(const std::vector<std::pair<int, int>>& corners) {
    auto owned = std::make_unique<DisplayState>();
    setScreenMode(*owned, 12);
    // Segment i joins corner i - 1 to corner i, so n corners give n - 1 lines and a single corner
    // gives none.
    for (size_t i = 1; i < corners.size(); ++i) {
      drawPixelLine(*owned, corners[i - 1].first, corners[i - 1].second, corners[i].first,
                    corners[i].second, 1);
    }
    return litPixels(*owned);
  }
};

TEST_F(TurtleTest, WorkedStartOfTheRockText) {
  const int x = 200, y = 150;
  // From (200, 150) the blank moves l15 and d8 lead to (185, 158), the first corner. Then h6, l4,
  // u5 and e6 give (179, 152), (175, 152), (175, 147) and (181, 141).
  const auto expected = linePixels(
      {{x - 15, y + 8}, {x - 21, y + 2}, {x - 25, y + 2}, {x - 25, y - 3}, {x - 19, y - 9}});
  for (const char* scaleText : {"", "s4"}) {
    SCOPED_TRACE(scaleText);
    clearScreen(d);
    placeAt(x, y);
    drawTurtle(d, scaleText);
    drawTurnedShape(d, 0, "bl15bd8c8h6l4u5e6");
    EXPECT_EQ(litPixels(d), expected);
    // The comparison above covers positions and not colours, so the effect of c8 is checked here.
    EXPECT_EQ(getPixel(d, x - 15, y + 8), 8);
    EXPECT_EQ(cursor(), (std::pair{x - 19, y - 9}));
    EXPECT_EQ(d.turtleColour, 8);
  }
}

TEST_F(TurtleTest, AngleTexts) {
  struct Case {
    const char* text;
    int angle;
  };
  // Blanks are skipped even between digits, and each minus flips the sign, so +-+30 is -30. A
  // negative angle is stored with 360 added: -45 becomes 315 and -360 becomes 0, while 360 stays
  // 360.
  for (const Case c :
       {Case{"ta- 45", 315}, Case{"ta-45", 315}, Case{"TA 0", 0}, Case{"t a 9 0", 90},
        Case{"ta-360", 0}, Case{"ta360", 360}, Case{"ta--45", 45}, Case{"ta+-+30", 330}}) {
    SCOPED_TRACE(c.text);
    drawTurtle(d, c.text);
    EXPECT_EQ(d.turtleAngle, c.angle);
    // Angle 0 counts as rotating too, once a text has set it.
    EXPECT_TRUE(d.turtleRotating);
  }
  // The last case left the angle at 330, so a cosine not worked out afresh would show here.
  drawTurtle(d, "ta 0");
  EXPECT_EQ(d.turtleCos, 1.0f);
  EXPECT_EQ(d.turtleM1, 0.0f);
  EXPECT_EQ(d.turtleM2, 0.0f);
  // The angle may be at most 360 either way, t must be followed by a, and ta needs a number.
  for (const char* bad : {"ta- 361", "ta361", "t45", "t", "ta", "tb5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(errorOf([&] { drawTurtle(d, bad); }), 5);
  }
}

TEST_F(TurtleTest, TurnedShapeReadsTheAngleTextWithItsSpace) {
  placeAt(300, 300);
  drawTurnedShape(d, 45, "");
  EXPECT_EQ(d.turtleAngle, 315);
  // The angle is negated and replaces the one before: after 315, -45 gives 45 and not a sum of the
  // two.
  drawTurnedShape(d, -45, "");
  EXPECT_EQ(d.turtleAngle, 45);
  EXPECT_EQ(errorOf([&] { drawTurnedShape(d, 361, ""); }), 5);
  EXPECT_EQ(errorOf([&] { drawTurnedShape(d, -32768, ""); }), 5);  // 32768 is out of range
}

TEST_F(TurtleTest, NumberRules) {
  struct Case {
    const char* text;
    int dx, dy;  // the blank move's offset; 99 for error 5
  };
  // A move without a number goes one pixel, and a negative one goes the opposite way. A number has
  // at most five digits, leading zeros included, and after a fifth digit only blanks may follow:
  // bu0005r is valid, bu00005r is not.
  const Case cases[] = {
      {"bu", 0, -1},       {"bu5", 0, -5},     {"bu-5", 0, 5},      {"bu - 5", 0, 5},
      {"bu--5", 0, -5},    {"bu+5", 0, -5},    {"bu1 0", 0, -10},   {"b\tu\t3", 0, -3},
      {"bu0005r", 1, -5},  {"bu00005", 0, -5}, {"bu00005 ", 0, -5}, {"bu00005r", 99, 0},
      {"bu000005", 99, 0}, {"bu-", 99, 0},     {"bu,", 99, 0},      {"be2", 2, -2},
      {"bf2", 2, 2},       {"bg2", -2, 2},     {"bh2", -2, -2},     {"bd2bl3", -3, 2},
      {"BR2", 2, 0},       {"   ", 0, 0},      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    placeAt(300, 300);
    const int16_t error = errorOf([&] { drawTurtle(d, c.text); });
    if (c.dx == 99) {
      EXPECT_EQ(error, 5);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(cursor(), (std::pair{300 + c.dx, 300 + c.dy}));
    }
  }
  EXPECT_TRUE(litPixels(d).empty());
}

TEST_F(TurtleTest, CommandsOutsideTheLanguageRaise5AfterTheEarlierOnesDrew) {
  // Each text starts with c4r3, which lights four pixels, both ends included, before the faulty
  // part is reached. Unlike a move, c has no default number; s takes 1 to 255, and p needs a comma
  // between its two colours.
  for (const char* bad : {"c4r3x", "c4r3c", "c4r3cr", "c4r3s0", "c4r3s256", "c4r3p4 11",
                          "c4r3p4;11", "c4r3p4", "c4r3;", "c4r3z"}) {
    SCOPED_TRACE(bad);
    clearScreen(d);
    placeAt(100, 100);
    EXPECT_EQ(errorOf([&] { drawTurtle(d, bad); }), 5);
    EXPECT_EQ(litPixels(d), (Pixels{{100, 100}, {101, 100}, {102, 100}, {103, 100}}));
  }
}

TEST_F(TurtleTest, TextModeRaises5AtOnce) {
  setScreenMode(d, 0);
  EXPECT_EQ(errorOf([&] { drawTurtle(d, ""); }), 5);
  EXPECT_EQ(errorOf([&] { drawTurnedShape(d, 0, "u1"); }), 5);
}

TEST_F(TurtleTest, ScaleTruncatesTowardZero) {
  drawTurtle(d, "s3");
  placeAt(100, 100);
  // Lengths are multiplied by the scale and divided by 4: 1 * 3 / 4 gives 0, so just the starting
  // pixel is lit.
  drawTurtle(d, "c2u1");
  EXPECT_EQ(litPixels(d), (Pixels{{100, 100}}));
  EXPECT_EQ(cursor(), (std::pair{100, 100}));
  // 7 * 3 / 4 is 5.25, cut to 5.
  drawTurtle(d, "bu7");
  EXPECT_EQ(cursor(), (std::pair{100, 95}));
  drawTurtle(d, "bd2bl1");
  EXPECT_EQ(cursor(), (std::pair{100, 96}));
  // -21 / 4 is cut to -5, giving 91; rounding down would give -6 and 90.
  drawTurtle(d, "bd-7");
  EXPECT_EQ(cursor(), (std::pair{100, 91}));
  drawTurtle(d, "s8bu3");
  EXPECT_EQ(cursor(), (std::pair{100, 85}));
  // 4 * 255 / 4 is 255, which takes the cursor above the screen to y = -170 without an error.
  drawTurtle(d, "s255bu4");
  EXPECT_EQ(cursor(), (std::pair{100, 85 - 255}));
}

TEST_F(TurtleTest, ScaleFourAndNoScaleDrawAlike) {
  const char* shape = "c3u10r7f4g6l2h3";
  placeAt(200, 200);
  drawTurtle(d, shape);
  const Pixels unscaled = litPixels(d);
  clearScreen(d);
  // The shape ends at (200, 197), three pixels above its start, so the second drawing needs the
  // turtle placed again.
  placeAt(200, 200);
  drawTurtle(d, "s4");
  drawTurtle(d, shape);
  EXPECT_EQ(litPixels(d), unscaled);
  // Keeps the comparison from passing on two empty screens.
  EXPECT_GT(unscaled.size(), 20u);
}

TEST_F(TurtleTest, ViewportChangeBetweenScaleAndShapeDrawsAtOneToOne) {
  drawTurtle(d, "s8");
  // Setting the viewport drops the scale: under s8 the move below would be 10 pixels and end at y
  // = 90.
  setViewport(d, 0, 0, 639, 479, std::nullopt, std::nullopt);
  placeAt(100, 100);
  drawTurtle(d, "bu5");
  EXPECT_EQ(cursor(), (std::pair{100, 95}));
}

TEST_F(TurtleTest, BlankPrefixMovesWithoutDrawing) {
  placeAt(100, 100);
  drawTurtle(d, "s4bu5");
  EXPECT_TRUE(litPixels(d).empty());
  EXPECT_EQ(cursor(), (std::pair{100, 95}));
  drawTurtle(d, "c1u2");  // the prefix was used up by the move before
  EXPECT_EQ(litPixels(d), (Pixels{{100, 93}, {100, 94}, {100, 95}}));
}

TEST_F(TurtleTest, RotationAt90And270) {
  placeAt(100, 100);
  // ta turns anticlockwise, so right becomes up.
  drawTurtle(d, "ta90c1r10");
  EXPECT_EQ(cursor(), (std::pair{100, 90}));
  EXPECT_EQ(litPixels(d), linePixels({{100, 100}, {100, 90}}));

  clearScreen(d);
  placeAt(100, 100);
  // The angle given here turns clockwise, so up becomes right.
  drawTurnedShape(d, 90, "c1u10");
  EXPECT_EQ(d.turtleAngle, 270);
  EXPECT_EQ(cursor(), (std::pair{110, 100}));
  EXPECT_EQ(litPixels(d), linePixels({{100, 100}, {110, 100}}));
}

TEST_F(TurtleTest, TurnedMovesKeepTheirFraction) {
  // Heading 45: each U10 moves 7.071 pixels right and up. From the half
  // pixel the turtle starts at, the corners land on the floor of the exact
  // position.
  placeAt(100, 100);
  drawTurnedShape(d, 45, "bu10");
  EXPECT_EQ(cursor(), (std::pair{107, 93}));
  // Fractions are in 256ths of a pixel: 0.071 * 256 is about 18, added to the starting 128.
  EXPECT_EQ(d.turtleFractionX, 128 + 18);
  // Up by 7.071 is -8 + 0.929, and 0.929 * 256 is about 238. The sum 366 passes 256, so one pixel
  // carries over: 100 - 8 + 1 = 93, with 110 left.
  EXPECT_EQ(d.turtleFractionY, 128 + 238 - 256);
  drawTurtle(d, "bu10bu10bu10");
  EXPECT_EQ(cursor(), (std::pair{128, 72}));  // 100.5 + 28.28 and 100.5 - 28.28

  // The logical cursor stays where the placing pixel put it.
  EXPECT_FLOAT_EQ(d.logicalCursorX, 100);
  // Placing the turtle again starts it at the half pixel once more.
  placeAt(100, 100);
  EXPECT_EQ(d.turtleFractionX, 128);
  EXPECT_EQ(d.turtleFractionY, 128);
}

TEST_F(TurtleTest, AngleZeroAnd360DrawLikeNoRotation) {
  const char* shape = "c3u10r7f4g6l2h3e9";
  placeAt(200, 200);
  drawTurtle(d, shape);
  const Pixels plain = litPixels(d);
  // Negated, these are stored as 0 and 360, the two forms of no turn; passing 360 would be stored
  // as 0 again.
  for (int16_t angle : {0, -360}) {
    SCOPED_TRACE(angle);
    clearScreen(d);
    placeAt(200, 200);
    drawTurnedShape(d, angle, shape);
    EXPECT_EQ(litPixels(d), plain);
  }
}

TEST_F(TurtleTest, PaintFillsTheOutlineItStandsIn) {
  drawBox(d, 100, 100, 120, 120, 11);
  placeAt(110, 110);
  drawTurtle(d, "p4,11");
  // Opposite inner corners show that the fill reaches the whole inside, up to the outline in
  // colour 11.
  EXPECT_EQ(getPixel(d, 101, 101), 4);
  EXPECT_EQ(getPixel(d, 119, 119), 4);
  EXPECT_EQ(getPixel(d, 100, 110), 11);
  EXPECT_EQ(getPixel(d, 121, 110), 0);
  // The fill colour stays on as the turtle's drawing colour.
  EXPECT_EQ(d.turtleColour, 4);
  EXPECT_EQ(cursor(), (std::pair{110, 110}));

  clearScreen(d);
  drawBox(d, 100, 100, 120, 120, 11);
  placeAt(110, 110);
  drawTurtle(d, "bl10P 4 , 11");  // onto the outline without touching it
  EXPECT_EQ(getPixel(d, 110, 110), 0);
  EXPECT_EQ(getPixel(d, 100, 110), 11);
}

TEST_F(TurtleTest, PaintOutsideTheViewportPaintsNothing) {
  setViewport(d, 50, 50, 150, 150, std::nullopt, std::nullopt);
  placeAt(10, 10);
  drawTurtle(d, "p4,11");
  EXPECT_TRUE(litPixels(d).empty());
}

TEST_F(TurtleTest, LinesAreClippedAndColoursAbove15DrawAs15) {
  setViewport(d, 100, 100, 200, 200, std::nullopt, std::nullopt);
  placeAt(95, 150);
  drawTurtle(d, "c20r10");
  // The line runs from x = 95 to 105, and the viewport keeps 100 to 105, six pixels.
  EXPECT_EQ(litPixels(d).size(), 6u);
  // Colour 20 is capped at 15, not wrapped to 4.
  EXPECT_EQ(getPixel(d, 100, 150), 15);
  EXPECT_EQ(getPixel(d, 105, 150), 15);
}

TEST_F(TurtleTest, ScaleAndAnglePersistBetweenCalls) {
  placeAt(100, 100);
  drawTurtle(d, "s8");
  drawTurtle(d, "ta90");
  drawTurtle(d, "br5");
  // Scale 8 doubles the 5 to 10, and the angle turns right into up.
  EXPECT_EQ(cursor(), (std::pair{100, 90}));
}

TEST_F(TurtleTest, MoveBeyond16BitsOverflows) {
  placeAt(100, 100);
  // The number is valid as text, so this is error 6 and not 5: 99999 * 255 / 4 is over six
  // million, far beyond 32767.
  EXPECT_EQ(errorOf([&] { drawTurtle(d, "s255bu99999"); }), 6);
}

}  // namespace
}  // namespace vs::testing
