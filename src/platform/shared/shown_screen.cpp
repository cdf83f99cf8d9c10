#include "platform/shared/shown_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "machine/text.h"
#include "platform/shared/screen_pixels.h"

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

uint64_t word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the 64 bytes at `a` and `b` differ, compared 16 bytes at a time
// (the compiler's vector type: one instruction each on any processor with
// vector registers, and plain words elsewhere).
using Bytes16 = uint64_t __attribute__((vector_size(16)));
Bytes16 bytes16(const uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
bool blockDiffers(const uint8_t* a, const uint8_t* b) {
  const Bytes16 d = (bytes16(a) ^ bytes16(b)) | (bytes16(a + 16) ^ bytes16(b + 16)) |
                    (bytes16(a + 32) ^ bytes16(b + 32)) | (bytes16(a + 48) ^ bytes16(b + 48));
  return (d[0] | d[1]) != 0;
}

// The bytes [first, end) of a word at `at` from the first to one past the
// last where `difference` (of two words, not zero) has a bit set.
Span differingBytes(uint64_t difference, int at) {
  if constexpr (std::endian::native == std::endian::little) {
    return {at + std::countr_zero(difference) / 8, at + 8 - std::countl_zero(difference) / 8};
  } else {
    return {at + std::countl_zero(difference) / 8, at + 8 - std::countr_zero(difference) / 8};
  }
}

// Collects the runs of one row, joining those less than kJoinedGap apart.
class RowRuns {
 public:
  RowRuns(ChangedSpans& out, int row) : out_(out), row_(row) {}
  void note(Span s) {
    if (run_.empty()) {
      run_ = s;
    } else if (s.first - run_.end < ShownScreen::kJoinedGap) {
      run_.end = s.end;
    } else {
      out_.add(row_, run_);
      run_ = s;
    }
  }
  // Whether the row had any.
  bool finish() {
    if (run_.empty()) return false;
    out_.add(row_, run_);
    return true;
  }

 private:
  ChangedSpans& out_;
  int row_;
  Span run_{};
};

// Notes the runs where `now` and `shown` (a row of n bytes) differ, eight
// bytes at a time and past 64 equal ones at once. Whether any do.
bool rowDifferences(const uint8_t* now, const uint8_t* shown, int n, ChangedSpans& out, int row) {
  RowRuns runs(out, row);
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    if (!blockDiffers(now + i, shown + i)) continue;
    for (int k = 0; k < 64; k += 8) {
      const uint64_t d = word(now + i + k) ^ word(shown + i + k);
      if (d != 0) runs.note(differingBytes(d, i + k));
    }
  }
  for (; i + 8 <= n; i += 8) {
    const uint64_t d = word(now + i) ^ word(shown + i);
    if (d != 0) runs.note(differingBytes(d, i));
  }
  for (; i < n; ++i) {
    if (now[i] != shown[i]) runs.note({i, i + 1});
  }
  return runs.finish();
}

}  // namespace

bool ShownScreen::changes(const DisplayState& d, ChangedSpans& rows, bool& whole) const {
  const PictureSize size = pictureSize(d);
  whole = !valid_ || d.mode != mode_ || d.palette != palette_;
  if (whole) {
    rows.whole(size.height, size.width);
    return true;
  }
  rows.clear(size.height);
  bool any = false;
  if (d.mode == 0) {
    for (size_t r = 0; r < kTextModeRows; ++r) {
      if (std::memcmp(d.textGrid.data() + r * kRowCells, text_.data() + r * kRowCells,
                      sizeof(TextCell) * kRowCells) == 0) {
        continue;
      }
      for (int y = 0; y < kGlyphRows; ++y)
        rows.setWhole(static_cast<int>(r) * kGlyphRows + y, size.width);
      any = true;
    }
    return any;
  }
  const auto width = static_cast<size_t>(d.width);
  for (int y = 0; y < size.height; ++y) {
    const uint8_t* now = d.frameBuffer.data() + static_cast<size_t>(y) * width;
    const uint8_t* shown = pixels_.data() + static_cast<size_t>(y) * width;
    any = rowDifferences(now, shown, d.width, rows, y) || any;
  }
  return any;
}

void ShownScreen::take(const DisplayState& d, const ChangedSpans& rows, bool whole) {
  if (whole) {
    take(d);
    return;
  }
  if (d.mode == 0) {
    for (size_t r = 0; r < kTextModeRows; ++r) {
      if (!rows.changed(static_cast<int>(r) * kGlyphRows)) continue;
      std::copy_n(d.textGrid.begin() + static_cast<std::ptrdiff_t>(r * kRowCells), kRowCells,
                  text_.begin() + static_cast<std::ptrdiff_t>(r * kRowCells));
    }
    return;
  }
  const auto width = static_cast<size_t>(d.width);
  for (int y = 0; y < rows.rows(); ++y) {
    for (const Span s : rows.row(y)) {
      const size_t from = static_cast<size_t>(y) * width + static_cast<size_t>(s.first);
      std::memcpy(pixels_.data() + from, d.frameBuffer.data() + from,
                  static_cast<size_t>(s.width()));
    }
  }
}

}  // namespace vs
