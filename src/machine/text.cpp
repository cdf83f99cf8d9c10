/*
 * Prints text at a 1-based row and column held in the display state, as cells of a grid in mode 0
 * and as glyph pixels in the frame buffer otherwise. Printing goes character by character, and
 * line ends scroll the rows above the screen's last one, which itself never scrolls. Numbers are
 * formatted into a caller's buffer first, then printed like other text.
 */
#include "machine/text.h"

#include <charconv>
#include <cstring>

#include "machine/errors.h"

namespace vs {

namespace {

int cellHeight(const DisplayState& d) {
  return d.mode == 13 ? 8 : 16;
}

void drawCharacter(DisplayState& d, uint8_t ch) {
  if (d.mode == 0) {
    // The grid's stride is kTextModeColumns even when the text width is 40.
    TextCell& cell =
        d.textGrid[static_cast<size_t>(d.textRow - 1) * kTextModeColumns + (d.textColumn - 1)];
    cell.ch = ch;
    cell.colour = static_cast<uint8_t>(d.textColour);
    return;
  }
  const int h = cellHeight(d);
  const uint8_t* glyph = h == 16 ? kGlyphs8x16[ch] : kGlyphs8x8[ch];
  const int x0 = 8 * (d.textColumn - 1);
  const int y0 = h * (d.textRow - 1);
  const auto colour = static_cast<uint8_t>(d.textColour);
  for (int r = 0; r < h; ++r) {
    uint8_t* p = d.row(y0 + r) + x0;
    const uint8_t bits = glyph[r];
    // Clear bits store 0, so a character wipes out what lay beneath its cell.
    for (int c = 0; c < 8; ++c) p[c] = (bits & (0x80 >> c)) ? colour : 0;
  }
}

void scrollTextWindow(DisplayState& d) {
  const int bottom = d.textRows - 1;  // the window's bottom row
  if (d.mode == 0) {
    TextCell* grid = d.textGrid.data();
    std::memmove(grid, grid + kTextModeColumns, sizeof(TextCell) * kTextModeColumns * (bottom - 1));
    for (int c = 0; c < kTextModeColumns; ++c)
      grid[(bottom - 1) * kTextModeColumns + c] = TextCell{};
    return;
  }
  const int h = cellHeight(d);
  const size_t rowBytes = static_cast<size_t>(d.width);
  // In mode 13 the bottom row is 24, so pixel rows 8 to 191 move up to 0 to 183, then 184 to 191
  // are blanked; 192 to 199 stay.
  std::memmove(d.row(0), d.row(h), rowBytes * static_cast<size_t>(h * (bottom - 1)));
  std::memset(d.row(h * (bottom - 1)), 0, rowBytes * static_cast<size_t>(h));
}

void lineEnd(DisplayState& d) {
  // Also true on the screen's last row, which locateText can reach: a line end there scrolls and
  // continues one row higher.
  if (d.textRow >= d.textRows - 1) {
    scrollTextWindow(d);
    d.textRow = d.textRows - 1;
  } else {
    ++d.textRow;
  }
  d.textColumn = 1;
}

}  // namespace

void locateText(DisplayState& d, int row, int column) {
  if (row < 1 || row > d.textRows || column < 1 || column > d.textColumns)
    raiseError(kErrorIllegalCall);
  d.textRow = row;
  d.textColumn = column;
}

void setTextColour(DisplayState& d, int colour) {
  const int limit = d.mode == 13 ? 255 : d.mode == 12 ? 15 : 31;
  if (colour < 0 || colour > limit) raiseError(kErrorIllegalCall);
  d.textColour = colour;
}

void setTextWidth(DisplayState& d, int columns) {
  if (d.mode != 0 || (columns != 40 && columns != 80)) raiseError(kErrorIllegalCall);
  d.textColumns = columns;
  d.textRows = kTextModeRows;
  d.textGrid.fill(TextCell{});
  d.textRow = 1;
  d.textColumn = 1;
}

void printText(DisplayState& d, std::string_view text, bool endsLine) {
  // Text that does not fit in the rest of the line starts on a fresh one, unless already at column
  // 1. At column 31 of 40, ten characters fit and eleven move down.
  const int left = d.textColumns - d.textColumn + 1;
  if (static_cast<int>(text.size()) > left && d.textColumn != 1) lineEnd(d);
  for (char c : text) {
    // Wrapping waits for the next character, so text that exactly fills a line leaves the column
    // one past the edge and does not scroll yet.
    if (d.textColumn > d.textColumns) lineEnd(d);
    drawCharacter(d, static_cast<uint8_t>(c));
    ++d.textColumn;
  }
  if (endsLine) lineEnd(d);
}

int formatNumberText(int16_t value, char* out) {
  out[0] = value < 0 ? '-' : ' ';
  // Widened to int before negating, since 32768 does not fit an int16_t. No terminator is written;
  // callers rely on the returned length.
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  return static_cast<int>(std::to_chars(out + 1, out + kNumberTextBytes, magnitude).ptr - out);
}

void renderTextGridRow(const DisplayState& d, int y, uint8_t* row) {
  constexpr int kCellWidth = kTextPictureWidth / kTextModeColumns;
  constexpr int kCellHeight = kTextPictureHeight / kTextModeRows;
  static_assert(kCellWidth == 8 && kCellHeight == 16);
  // Pixel row 37, for example, falls in grid row 2, glyph row 5.
  const TextCell* cell = &d.textGrid[static_cast<size_t>(y / kCellHeight * kTextModeColumns)];
  const int glyphRow = y % kCellHeight;
  for (int column = 0; column < kTextModeColumns; ++column, ++cell, row += kCellWidth) {
    const auto colour = static_cast<uint8_t>(cell->colour & 15);
    const uint8_t bits = kGlyphs8x16[cell->ch][glyphRow];
    for (int c = 0; c < kCellWidth; ++c) row[c] = (bits & (0x80 >> c)) ? colour : 0;
  }
}

std::string numberText(int16_t value) {
  char buf[kNumberTextBytes];
  return std::string(buf, static_cast<size_t>(formatNumberText(value, buf)));
}

void printNumber(DisplayState& d, int16_t value) {
  char buf[kNumberTextBytes + 1];
  int n = formatNumberText(value, buf);
  // The trailing space counts towards the line fit: 45 prints as four characters.
  buf[n++] = ' ';
  printText(d, std::string_view(buf, static_cast<size_t>(n)), true);
}

}  // namespace vs
