// Any sequence of text calls with any bytes and any cursor, in each mode:
// locateText and setTextColour either take their arguments or raise error 5
// and change nothing; printing never fails, keeps the cursor on the grid,
// writes nothing beyond the mode's screen and never moves the last row.
//
// Input: the mode, then calls: a selector byte and its arguments.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "machine/text.h"

namespace {

using vs::fuzz::require;

int cellHeight(const vs::DisplayState& d) {
  return d.mode == 13 ? 8 : 16;
}

// The bytes of the last text row: pixel rows in the graphics modes, cells in
// the text mode.
std::vector<uint8_t> lastRow(const vs::DisplayState& d) {
  if (d.mode == 0) {
    const auto* cells = reinterpret_cast<const uint8_t*>(
        &d.textGrid[(vs::kTextModeRows - 1) * vs::kTextModeColumns]);
    return {cells, cells + sizeof(vs::TextCell) * vs::kTextModeColumns};
  }
  const int h = cellHeight(d);
  const uint8_t* first = d.row(h * (d.textRows - 1));
  return {first, first + static_cast<size_t>(d.width) * h};
}

// Something on every row of the screen, the last one included, so that a
// scroll that moves or blanks the wrong rows shows.
void fillScreen(vs::DisplayState& d) {
  if (d.mode == 0) {
    for (int r = 0; r < vs::kTextModeRows; ++r) {
      for (int c = 0; c < d.textColumns; ++c) {
        d.textGrid[static_cast<size_t>(r * vs::kTextModeColumns + c)] = {
            static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(1 + r % 15)};
      }
    }
    return;
  }
  static const std::vector<uint8_t> pattern = [] {
    std::vector<uint8_t> p(vs::kMaxWidth * vs::kMaxHeight);
    for (size_t i = 0; i < p.size(); ++i)
      p[i] = static_cast<uint8_t>(1 + (i * 7 + i / 640 * 3) % 15);
    return p;
  }();
  std::copy(pattern.begin(), pattern.begin() + d.width * d.height, d.frameBuffer.begin());
}

void requireCursorOnGrid(const vs::DisplayState& d) {
  require(d.textRow >= 1 && d.textRow <= d.textRows, "the text row stays on the grid");
  // After the last column the cursor waits there for the next character's
  // line end.
  require(d.textColumn >= 1 && d.textColumn <= d.textColumns + 1,
          "the text column stays on the grid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vs::fuzz::Input in(data, size);
  static vs::DisplayState d;

  const uint8_t modeByte = in.byte();
  vs::setScreenMode(d, 13);
  vs::setScreenMode(d, 12);
  switch (modeByte % 4) {
    case 0:
    case 1:
      vs::setScreenMode(d, 0);
      vs::setTextWidth(d, modeByte % 4 == 0 ? 80 : 40);
      break;
    case 2:
      break;
    default:
      vs::setScreenMode(d, 13);
      break;
  }
  const int colourLimit = d.mode == 13 ? 255 : d.mode == 12 ? 15 : 31;
  fillScreen(d);

  while (!in.empty()) {
    const uint8_t call = in.byte();
    const int rowBefore = d.textRow, columnBefore = d.textColumn, colourBefore = d.textColour;
    switch (call % 4) {
      case 0: {  // any arguments, or half the time a cell of the grid
        int row = in.int16(), column = in.int16();
        if (call & 4) {
          row = 1 + (row & 0x7FFF) % d.textRows;
          column = 1 + (column & 0x7FFF) % d.textColumns;
        }
        const bool valid = row >= 1 && row <= d.textRows && column >= 1 && column <= d.textColumns;
        try {
          vs::locateText(d, row, column);
          require(valid, "locateText accepts only cells of the grid");
          require(d.textRow == row && d.textColumn == column, "locateText moves the cursor there");
        } catch (const vs::GameError& e) {
          require(!valid && e.code == vs::kErrorIllegalCall,
                  "locateText off the grid raises error 5");
          require(d.textRow == rowBefore && d.textColumn == columnBefore,
                  "a refused locateText moves nothing");
        }
        break;
      }
      case 1: {
        const int colour = in.int16();
        const bool valid = colour >= 0 && colour <= colourLimit;
        try {
          vs::setTextColour(d, colour);
          require(valid && d.textColour == colour, "setTextColour takes only the mode's colours");
        } catch (const vs::GameError& e) {
          require(!valid && e.code == vs::kErrorIllegalCall,
                  "a colour out of range raises error 5");
          require(d.textColour == colourBefore, "a refused colour changes nothing");
        }
        break;
      }
      default: {
        const std::vector<uint8_t> last = lastRow(d);
        try {
          if (call % 4 == 2) {
            vs::printText(d, in.text(in.byte()), (call & 4) != 0);
          } else {
            vs::printNumber(d, in.int16());
          }
        } catch (const vs::GameError&) {
          vs::fuzz::broken("printing raises no error");
        }
        if (rowBefore != d.textRows)
          require(lastRow(d) == last, "printing never scrolls the last row");
        break;
      }
    }
    requireCursorOnGrid(d);
  }

  if (d.mode == 0) {
    require(vs::fuzz::allZero(d.frameBuffer.data(), d.frameBuffer.data() + d.frameBuffer.size()),
            "the text mode leaves the frame buffer alone");
    for (int r = 0; r < vs::kTextModeRows; ++r) {
      for (int c = d.textColumns; c < vs::kTextModeColumns; ++c) {
        const vs::TextCell& cell = d.textGrid[static_cast<size_t>(r * vs::kTextModeColumns + c)];
        require(cell.ch == ' ' && cell.colour == vs::TextCell{}.colour,
                "nothing is written beyond the 40 columns");
      }
    }
    return 0;
  }
  const uint8_t* screen = d.frameBuffer.data();
  const size_t used = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  require(vs::fuzz::allZero(screen + used, screen + d.frameBuffer.size()),
          "text writes nothing beyond the mode's screen");
  require(vs::fuzz::allAtMost(screen, screen + used, d.mode == 12 ? 15 : 255),
          "mode 12 holds colours 0..15 only");
  return 0;
}
