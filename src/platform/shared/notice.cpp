/*
 * Renders text lines into a framed pixel image, wraps lines to fit a width, and computes where
 * such an image goes over the picture. Text here is one byte per glyph, so size() is a line's
 * width in columns. noticeScale() and noticeColumns() give the scale and column count that
 * wrapNoticeLines() and renderNoticeLines() can work with; the finished image's width and height
 * then go to placeNotice() or placeKeyHelp().
 */
#include "platform/shared/notice.h"

#include <algorithm>
#include <string_view>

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
  // Whole steps keep the glyph pixels square: a height of 1080 gives 2, and anything below 960
  // gives 1.
  return std::max(1, pictureHeight / 480);
}

NoticeImage renderNotice(const std::string& text, int scale) {
  if (text.empty()) return {};
  return renderNoticeLines({text}, scale);
}

NoticeImage renderNoticeLines(const std::vector<std::string>& lines, int scale, int glyphHeight) {
  NoticeImage n;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  if (lines.empty() || scale < 1) return n;
  // Exactly 8 selects the small glyphs with half the padding; any other height gets the 16-row
  // ones.
  const bool small = glyphHeight == 8;
  const int rowHeight = small ? 8 : kGlyphHeight;
  const int padding = small ? kPadding / 2 : kPadding;
  const int columns = static_cast<int>(longest) * kGlyphWidth + 2 * padding;
  const int rows = static_cast<int>(lines.size()) * rowHeight + 2 * padding;
  n.width = columns * scale;
  n.height = rows * scale;
  // The box colour fills everything first; the edge and then the glyphs are painted over it.
  n.pixels.assign(static_cast<size_t>(n.width) * n.height, kBox);
  // Takes x and y in unscaled glyph pixels and fills a block of scale by scale image pixels. It
  // does no bounds check, so callers must stay within columns and rows.
  const auto paint = [&](int x, int y, uint32_t colour) {
    for (int dy = 0; dy < scale; ++dy) {
      uint32_t* row = n.pixels.data() + static_cast<size_t>(y * scale + dy) * n.width;
      std::fill_n(row + x * scale, scale, colour);
    }
  };
  for (int x = 0; x < columns; ++x) paint(x, 0, kEdge), paint(x, rows - 1, kEdge);
  for (int y = 0; y < rows; ++y) paint(0, y, kEdge), paint(columns - 1, y, kEdge);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int top = padding + static_cast<int>(i) * rowHeight;
    for (size_t c = 0; c < line.size(); ++c) {
      const auto ch = static_cast<uint8_t>(line[c]);
      const int left = padding + static_cast<int>(c) * kGlyphWidth;
      for (int gy = 0; gy < rowHeight; ++gy) {
        const uint8_t bits = small ? kGlyphs8x8[ch][gy] : kGlyphs8x16[ch][gy];
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          // The highest bit is the leftmost pixel; clear bits leave the box showing.
          if ((bits & (0x80 >> gx)) != 0) paint(left + gx, top + gy, kInk);
        }
      }
    }
  }
  return n;
}

int noticeColumns(int width, int scale) {
  // Reverses the width sum of renderNoticeLines() for the 16-row glyphs: 640 pixels at scale 1
  // give (640 - 12) / 8 = 78 columns, an image 636 wide. The result is at least 1, even where that
  // does not fit.
  return std::max(1, (width / std::max(scale, 1) - 2 * kPadding) / kGlyphWidth);
}

namespace {

// `line`'s parts between `join`s, packed into lines of at most `columns`.
std::vector<std::string> packed(std::string_view line, std::string_view join, size_t columns) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t from = 0; from <= line.size();) {
    // When no join is left, find() returns npos and min() turns it into the line's end.
    const size_t at = std::min(line.find(join, from), line.size());
    const std::string_view part = line.substr(from, at - from);
    // A part longer than `columns` is not cut; it gets a line to itself.
    if (!current.empty() && current.size() + join.size() + part.size() > columns) {
      lines.push_back(current);
      current.clear();
    }
    if (!current.empty()) current += join;
    current += part;
    from = at + join.size();
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

}  // namespace

std::vector<std::string> wrapNoticeLines(const std::vector<std::string>& lines, int columns) {
  const auto most = static_cast<size_t>(std::max(columns, 1));
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) {
    // Lines that fit pass unchanged, which also keeps empty ones as blank rows; packed() would
    // drop them.
    if (line.size() <= most) {
      wrapped.push_back(line);
      continue;
    }
    // Cuts at the separators first, and at spaces just in parts still too long. A single word
    // longer than `most` stays whole.
    for (const std::string& part : packed(line, " \xFA ", most)) {
      for (std::string& piece :
           part.size() <= most ? std::vector<std::string>{part} : packed(part, " ", most)) {
        wrapped.push_back(std::move(piece));
      }
    }
  }
  return wrapped;
}

NoticePlace placeNotice(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                        int height) {
  NoticePlace p;
  p.x = pictureX + (pictureWidth - width) / 2;
  // Leaves an eighth of the picture below the notice: 480 high with a notice of 28 gives y = 480 -
  // 28 - 60 = 392.
  p.y = pictureY + pictureHeight - height - pictureHeight / 8;
  // An image larger than the room it has keeps its top left corner in view and runs over at the
  // right or bottom.
  p.x = std::max(p.x, 0);
  p.y = std::max(p.y, 0);
  return p;
}

NoticePlace placeKeyHelp(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                         int height, KeyHelpPlace where, int overlayHeight) {
  NoticePlace p;
  p.x = pictureX + (pictureWidth - width) / 2;
  switch (where) {
    case KeyHelpPlace::foot:
      // A thin margin that grows with the picture: 5 pixels at a height of 480.
      p.y = pictureY + pictureHeight - height - pictureHeight / 96;
      break;
    case KeyHelpPlace::aboveOverlay:
      // The bottom edge touches the overlay's top, taking the overlay to stand at the picture's
      // foot; the other places ignore overlayHeight.
      p.y = pictureY + pictureHeight - overlayHeight - height;
      break;
    case KeyHelpPlace::middle:
      p.y = pictureY + (pictureHeight - height) / 2;
      break;
  }
  p.x = std::max(p.x, 0);
  p.y = std::max(p.y, 0);
  return p;
}

}  // namespace vs
