#include "platform/shared/shown_screen.h"

#include <algorithm>
#include <cstring>

#include "display/text.h"
#include "platform/shared/picture.h"

namespace vs {

bool ShownScreen::differs(const DisplayState& d) const {
  if (!valid_ || d.mode != mode_ || d.palette != palette_) return true;
  if (d.mode == 0) return std::memcmp(d.textGrid.data(), text_.data(), sizeof(d.textGrid)) != 0;
  return std::memcmp(d.frameBuffer.data(), pixels_.data(), pixels_.size()) != 0;
}

void ShownScreen::take(const DisplayState& d) {
  mode_ = d.mode;
  palette_ = d.palette;
  if (d.mode == 0) {
    text_.assign(d.textGrid.begin(), d.textGrid.end());
  } else {
    pixels_.assign(d.frameBuffer.begin(),
                   d.frameBuffer.begin() + static_cast<std::ptrdiff_t>(d.width * d.height));
  }
  valid_ = true;
}

namespace {

constexpr int kGlyphRows = kTextPictureHeight / kTextModeRows;  // picture rows a text row
constexpr size_t kRowCells = kTextModeColumns;

// The first byte where `a` and `b` differ, or `n`; eight at a time.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One past the last byte where they differ, given that one does.
size_t endOfDifference(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t end = n;
  for (uint64_t x, y; end >= 8; end -= 8) {
    std::memcpy(&x, a + end - 8, 8);
    std::memcpy(&y, b + end - 8, 8);
    if (x != y) break;
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end;
}

}  // namespace

bool ShownScreen::changes(const DisplayState& d, std::vector<PictureScaler::Span>& rows,
                          bool& whole) const {
  const PictureSize size = pictureSize(d);
  whole = !valid_ || d.mode != mode_ || d.palette != palette_;
  rows.assign(static_cast<size_t>(size.height),
              whole ? PictureScaler::Span{0, size.width} : PictureScaler::Span{});
  if (whole) return true;
  bool any = false;
  if (d.mode == 0) {
    for (size_t r = 0; r < kTextModeRows; ++r) {
      if (std::memcmp(d.textGrid.data() + r * kRowCells, text_.data() + r * kRowCells,
                      sizeof(TextCell) * kRowCells) == 0) {
        continue;
      }
      std::fill_n(rows.begin() + static_cast<std::ptrdiff_t>(r) * kGlyphRows, kGlyphRows,
                  PictureScaler::Span{0, size.width});
      any = true;
    }
    return any;
  }
  const auto width = static_cast<size_t>(d.width);
  for (size_t y = 0; y < rows.size(); ++y) {
    const uint8_t* now = d.frameBuffer.data() + y * width;
    const uint8_t* shown = pixels_.data() + y * width;
    const size_t first = firstDifference(now, shown, width);
    if (first == width) continue;
    rows[y] = {static_cast<int>(first), static_cast<int>(endOfDifference(now, shown, width))};
    any = true;
  }
  return any;
}

void ShownScreen::take(const DisplayState& d, const std::vector<PictureScaler::Span>& rows,
                       bool whole) {
  if (whole) {
    take(d);
    return;
  }
  if (d.mode == 0) {
    for (size_t r = 0; r < kTextModeRows; ++r) {
      if (rows[r * kGlyphRows].empty()) continue;
      std::copy_n(d.textGrid.begin() + static_cast<std::ptrdiff_t>(r * kRowCells), kRowCells,
                  text_.begin() + static_cast<std::ptrdiff_t>(r * kRowCells));
    }
    return;
  }
  const auto width = static_cast<size_t>(d.width);
  for (size_t y = 0; y < rows.size(); ++y) {
    if (rows[y].empty()) continue;
    const size_t from = y * width + static_cast<size_t>(rows[y].first);
    std::memcpy(pixels_.data() + from, d.frameBuffer.data() + from,
                static_cast<size_t>(rows[y].end - rows[y].first));
  }
}

}  // namespace vs
