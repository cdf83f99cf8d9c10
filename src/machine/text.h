// Text output on the current screen, and number texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/display_state.h"

namespace vs {

void locateText(DisplayState& d, int row, int column);
void setTextColour(DisplayState& d, int colour);
void setTextWidth(DisplayState& d, int columns);
void printText(DisplayState& d, std::string_view text, bool endsLine);
void printNumber(DisplayState& d, int16_t value);
// " 45" for 45, " 0" for 0, "-7" for -7.
std::string numberText(int16_t value);
// The same text written into `out`, which holds at least kNumberTextBytes;
// returns its length. Allocates nothing.
constexpr int kNumberTextBytes = 7;  // "-32768" and its sign place
int formatNumberText(int16_t value, char* out);

// The text grid of mode 0 as a picture of colour indices, 640x400 in the 8x16
// glyphs, as the window and the runner's dumps show it: each glyph's pixels in
// its cell's colour, whose colours 16..31 show as 0..15, and the rest of the
// cell in colour 0. Writes the picture's pixel row `y` into `row` (640 bytes).
constexpr int kTextPictureWidth = 640, kTextPictureHeight = 400;
void renderTextGridRow(const DisplayState& d, int y, uint8_t* row);

// Glyph bitmaps of code page 437, one byte a row, bit 7 leftmost.
extern const uint8_t kGlyphs8x16[256][16];
extern const uint8_t kGlyphs8x8[256][8];

}  // namespace vs
