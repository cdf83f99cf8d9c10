/*
 * Checks how numbers become text and how text is placed, painted, wrapped and scrolled on a
 * DisplayState. Each display case sets a screen mode first, since the mode decides the rows,
 * columns, glyph height and colours allowed. In the graphics modes cellText turns pixels back into
 * characters, so a case can compare what was painted with plain strings; text mode is read from
 * its character grid. The cursor, in textRow and textColumn, counts from 1.
 */
#include <gtest/gtest.h>

#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/text.h"

namespace vs {
namespace {

TEST(NumberText, SignPlaceThenDigits) {
  const std::pair<int16_t, const char*> cases[] = {
      {0, " 0"},         {45, " 45"},       {-5, "-5"},        {-7, "-7"},
      {10015, " 10015"}, {32767, " 32767"}, {-32768, "-32768"}};
  // -32768 is the edge case: its positive counterpart does not fit in 16 bits, so the digits
  // cannot come from negating within int16_t.
  for (auto [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

// Reads back which cells of a mode 12/13 text row are painted with glyph pixels.
std::string cellText(const DisplayState& d, int row, int fromColumn, int toColumn) {
  const int h = d.mode == 13 ? 8 : 16;
  std::string out;
  for (int col = fromColumn; col <= toColumn; ++col) {
    // Stays '?' when no glyph from 32 to 126 matches the cell exactly, as for a cell only partly
    // painted.
    char found = '?';
    for (int ch = 32; ch < 127; ++ch) {
      bool same = true;
      for (int y = 0; y < h && same; ++y) {
        const uint8_t bits = h == 16 ? kGlyphs8x16[ch][y] : kGlyphs8x8[ch][y];
        for (int x = 0; x < 8 && same; ++x) {
          // Any colour but 0 counts as lit, so a background left behind the text spoils the match.
          // Bit 0x80 is the leftmost pixel, and column 32 starts at x = 248.
          const bool lit = d.row(h * (row - 1) + y)[8 * (col - 1) + x] != 0;
          same = lit == ((bits & (0x80 >> x)) != 0);
        }
      }
      if (same) {
        found = static_cast<char>(ch);
        break;
      }
    }
    out += found;
  }
  return out;
}

TEST(PrintText, ScoreAndNumberFillTheirCellsAndEndTheLine) {
  DisplayState d;
  setScreenMode(d, 12);
  fillBox(d, 0, 0, 639, 15, 4);  // something under the text
  locateText(d, 1, 32);
  setTextColour(d, 9);
  printText(d, "Score", false);
  printNumber(d, 7);
  // "Score" takes columns 32 to 36, the sign place and 7 take 37 and 38, and the blank after the
  // number takes 39.
  EXPECT_EQ(cellText(d, 1, 32, 39), "Score 7 ");
  EXPECT_EQ(d.textRow, 2);
  EXPECT_EQ(d.textColumn, 1);
  // Cells are painted whole: the glyph in the text colour, the rest black.
  for (int x = 8 * 31; x < 8 * 39; ++x) {
    for (int y = 0; y < 16; ++y) EXPECT_TRUE(d.row(y)[x] == 0 || d.row(y)[x] == 9);
  }
  EXPECT_EQ(d.row(0)[8 * 39], 4);  // column 40 untouched
}

TEST(PrintText, WrapsAtTheLastColumnAndMovesWholeTextsThatDoNotFit) {
  DisplayState d;
  setScreenMode(d, 13);  // 40 columns
  locateText(d, 3, 38);
  printText(d, "abcd", false);  // does not fit in 3 columns: starts on the next row
  EXPECT_EQ(cellText(d, 4, 1, 4), "abcd");
  EXPECT_EQ(cellText(d, 3, 38, 40), "   ");
  locateText(d, 6, 1);
  printText(d, std::string(42, 'x'), false);  // longer than a row: wraps at column 40
  EXPECT_EQ(d.textRow, 7);
  EXPECT_EQ(d.textColumn, 3);
  locateText(d, 9, 1);
  // The full row must not wrap by itself and then end the line as well, which would leave the
  // cursor on row 11.
  printText(d, std::string(40, 'y'), true);  // exactly a row, then one line end
  EXPECT_EQ(d.textRow, 10);
  EXPECT_EQ(d.textColumn, 1);
}

TEST(PrintText, LineEndOnTheLastRowScrollsTheWindowOnly) {
  DisplayState d;
  setScreenMode(d, 13);
  // Every line is filled with its own number, so a pixel's value tells which line it came from
  // after the scroll.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) d.row(y)[x] = static_cast<uint8_t>(y);
  }
  locateText(d, 25, 1);
  printText(d, "", true);
  EXPECT_EQ(d.textRow, 24);
  EXPECT_EQ(d.textColumn, 1);
  for (int y = 0; y < 184; ++y) EXPECT_EQ(d.row(y)[100], y + 8) << y;
  for (int y = 184; y < 192; ++y) EXPECT_EQ(d.row(y)[100], 0) << y;
  for (int y = 192; y < 200; ++y) EXPECT_EQ(d.row(y)[100], y) << y;
}

TEST(PrintText, TextModeScrollsRowsAndKeepsTheLastRow) {
  DisplayState d;
  setScreenMode(d, 0);
  setTextWidth(d, 80);
  for (int r = 1; r <= 25; ++r) {
    locateText(d, r, 1);
    // Puts 'A' on row 1 through 'Y' on row 25; with no line end, writing on row 25 scrolls
    // nothing.
    printText(d, std::string(1, static_cast<char>('A' + r - 1)), false);
  }
  locateText(d, 24, 5);
  printText(d, "", true);  // bottom row of the window: scrolls
  EXPECT_EQ(d.textGrid[0].ch, 'B');
  // The grid is stored row by row, 80 cells each: index 22 * 80 is row 23, which now holds the 'X'
  // from row 24.
  EXPECT_EQ(d.textGrid[22 * 80].ch, 'X');
  EXPECT_EQ(d.textGrid[23 * 80].ch, ' ');
  EXPECT_EQ(d.textGrid[24 * 80].ch, 'Y');
  EXPECT_EQ(d.textRow, 24);
}

TEST(LocateText, RowsAndColumnsOfEachMode) {
  struct Case {
    int mode, row, column;
    bool ok;
  };
  // The last row and column of a mode are taken and the next one refused: 25 by 40 in mode 13, 30
  // by 80 in mode 12, 25 by 80 in mode 0. Row 0 is refused too.
  const Case cases[] = {{13, 25, 1, true},  {13, 26, 1, false}, {13, 1, 40, true},
                        {13, 1, 41, false}, {12, 30, 1, true},  {12, 31, 1, false},
                        {12, 1, 80, true},  {12, 0, 1, false},  {0, 25, 80, true},
                        {0, 26, 1, false}};
  for (const Case& c : cases) {
    DisplayState d;
    setScreenMode(d, c.mode);
    if (c.ok) {
      EXPECT_NO_THROW(locateText(d, c.row, c.column)) << c.mode << " " << c.row << "," << c.column;
    } else {
      EXPECT_THROW(locateText(d, c.row, c.column), GameError)
          << c.mode << " " << c.row << "," << c.column;
    }
  }
}

TEST(SetTextColour, RangeOfEachMode) {
  DisplayState d;
  setScreenMode(d, 12);
  EXPECT_NO_THROW(setTextColour(d, 15));
  EXPECT_THROW(setTextColour(d, 16), GameError);
  // The same display changes mode, so the limit must follow the current mode: 16 colours before,
  // 256 now.
  setScreenMode(d, 13);
  EXPECT_NO_THROW(setTextColour(d, 255));
  EXPECT_THROW(setTextColour(d, 256), GameError);
}

}  // namespace
}  // namespace vs
