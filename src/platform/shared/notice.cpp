#include "platform/shared/notice.h"

#include <algorithm>

#include "machine/text.h"

namespace vs {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kPadding = 6;  // glyph pixels around the text
constexpr uint32_t kInk = 0xFFFFFF55u;
constexpr uint32_t kBox = 0xFF101010u;
constexpr uint32_t kEdge = 0xFF808080u;

}  // namespace

int noticeScale(int pictureHeight) {
  return std::max(1, pictureHeight / 480);
}

NoticeImage renderNotice(const std::string& text, int scale) {
  NoticeImage n;
  if (text.empty() || scale < 1) return n;
  const int columns = static_cast<int>(text.size()) * kGlyphWidth + 2 * kPadding;
  const int rows = kGlyphHeight + 2 * kPadding;
  n.width = columns * scale;
  n.height = rows * scale;
  n.pixels.assign(static_cast<size_t>(n.width) * n.height, kBox);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      uint32_t colour = kBox;
      if (x == 0 || y == 0 || x == columns - 1 || y == rows - 1) {
        colour = kEdge;
      } else if (x >= kPadding && x < columns - kPadding && y >= kPadding && y < rows - kPadding) {
        const auto ch =
            static_cast<uint8_t>(text[static_cast<size_t>((x - kPadding) / kGlyphWidth)]);
        const uint8_t bits = kGlyphs8x16[ch][y - kPadding];
        if ((bits & (0x80 >> ((x - kPadding) % kGlyphWidth))) != 0) colour = kInk;
      }
      if (colour == kBox) continue;
      for (int dy = 0; dy < scale; ++dy) {
        uint32_t* row = n.pixels.data() + static_cast<size_t>(y * scale + dy) * n.width;
        std::fill_n(row + x * scale, scale, colour);
      }
    }
  }
  return n;
}

NoticePlace placeNotice(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                        int height) {
  NoticePlace p;
  p.x = pictureX + (pictureWidth - width) / 2;
  p.y = pictureY + pictureHeight - height - pictureHeight / 8;
  p.x = std::max(p.x, 0);
  p.y = std::max(p.y, 0);
  return p;
}

}  // namespace vs
