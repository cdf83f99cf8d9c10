#include "platform/shared/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vs {

namespace {

uint32_t blend(uint32_t a, uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  const uint32_t keep = 256 - static_cast<uint32_t>(weight);
  const auto w = static_cast<uint32_t>(weight);
  const uint32_t rb =
      (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t g =
      (((a & 0x0000FF00u) * keep + (b & 0x0000FF00u) * w + 0x00008000u) >> 8) & 0x0000FF00u;
  return 0xFF000000u | rb | g;
}

// The picture's rows, of colours or of palette indices looked up in their
// colours.
struct ColourRows {
  const uint32_t* pixels;
  int width;
  const uint32_t* row(int y) const { return pixels + static_cast<size_t>(y) * width; }
};
struct IndexedRow {
  const uint8_t* pixels;
  const uint32_t* colours;
  uint32_t operator[](int x) const { return colours[pixels[x]]; }
};
struct IndexedRows {
  const uint8_t* pixels;
  const uint32_t* colours;
  int width;
  IndexedRow row(int y) const { return {pixels + static_cast<size_t>(y) * width, colours}; }
};

}  // namespace

std::vector<PictureScaler::Tap> PictureScaler::taps(int target, int stage, int factor, int source) {
  std::vector<Tap> out(static_cast<size_t>(target));
  for (int i = 0; i < target; ++i) {
    if (stage == 0) {
      // Nearest-neighbour by a whole factor.
      const int p = static_cast<int>(static_cast<int64_t>(i) * source / target);
      out[static_cast<size_t>(i)] = {p, p, 0};
      continue;
    }
    // Linear filtering of the stage, sampled at the centre of pixel i.
    double u = (i + 0.5) * stage / target - 0.5;
    u = std::clamp(u, 0.0, static_cast<double>(stage - 1));
    const int s0 = static_cast<int>(std::floor(u));
    const int s1 = std::min(s0 + 1, stage - 1);
    const int p0 = s0 / factor, p1 = s1 / factor;
    const int weight = p0 == p1 ? 0 : static_cast<int>(std::lround((u - s0) * 256));
    out[static_cast<size_t>(i)] = {p0, p1, std::min(weight, 256)};
  }
  return out;
}

void PictureScaler::configure(int canvasWidth, int canvasHeight, PictureSize source) {
  canvasWidth_ = canvasWidth;
  canvasHeight_ = canvasHeight;
  source_ = source;
  layout_ = layoutPicture(canvasWidth, canvasHeight, source);
  const int kx = layout_.stageWidth / std::max(source.width, 1);
  const int ky = layout_.stageHeight / std::max(source.height, 1);
  columnTaps_ = taps(layout_.width, layout_.stageWidth, kx, source.width);
  rowTaps_ = taps(layout_.height, layout_.stageHeight, ky, source.height);
  const bool exactColumns = layout_.stageWidth == 0 || layout_.stageWidth == layout_.width;
  wholeFactor_ = exactColumns ? layout_.width / std::max(source.width, 1) : 0;
  sameRows_.assign(rowTaps_.size(), 0);
  for (size_t y = 0; y < rowTaps_.size();) {
    size_t end = y + 1;
    const Tap& t = rowTaps_[y];
    while (end < rowTaps_.size() && rowTaps_[end].first == t.first &&
           rowTaps_[end].second == t.second && rowTaps_[end].weight == t.weight) {
      ++end;
    }
    sameRows_[y] = static_cast<int>(end - y);
    y = end;
  }
  // With whole factors across, each target row blends (or copies) the one or
  // two picture rows it reads straight from the picture.
  scaledRows_.assign(wholeFactor_ > 0 ? 0 : static_cast<size_t>(source.height) * layout_.width, 0);
}

Span PictureScaler::targetColumns(Span s) const {
  if (s.empty()) return s;
  // The taps run in order: find the first and last column touching the span.
  const auto touches = [&](const Tap& t) { return t.second >= s.first && t.first < s.end; };
  int first = static_cast<int>(static_cast<int64_t>(s.first) * layout_.width / source_.width) - 2;
  first = std::clamp(first, 0, layout_.width - 1);
  while (first > 0 && touches(columnTaps_[static_cast<size_t>(first - 1)])) --first;
  while (first < layout_.width && !touches(columnTaps_[static_cast<size_t>(first)])) ++first;
  int end = first;
  while (end < layout_.width && columnTaps_[static_cast<size_t>(end)].first < s.end) ++end;
  return {first, end};
}

template <class Row>
void PictureScaler::scaleRow(const Row& pictureRow, Span columns, uint32_t* out) const {
  for (int x = columns.first; x < columns.end; ++x) {
    const Tap& t = columnTaps_[static_cast<size_t>(x)];
    out[x] = blend(pictureRow[t.first], pictureRow[t.second], t.weight);
  }
}

template <class Row>
void PictureScaler::drawPixels(const Row& first, const Row& second, int weight, Span pixels, int k,
                               uint32_t* out, int rows, int pitch) {
  // Each pixel (or blend) is made once and fills the target columns of its
  // pixel in the first row; the others are copies of it. Doubling, as at
  // 1280x960, without a blend, writes both rows at once.
  uint32_t* const start = out + static_cast<ptrdiff_t>(pixels.first) * k;
  uint32_t* at = start;
  if (k == 2 && weight == 0) {
    if (rows == 2) {
      for (int p = pixels.first; p < pixels.end; ++p, at += 2) {
        const uint32_t c = first[p];
        at[0] = at[1] = at[pitch] = at[pitch + 1] = c;
      }
      return;
    }
    for (int p = pixels.first; p < pixels.end; ++p, at += 2) at[0] = at[1] = first[p];
  } else if (k == 1) {
    for (int p = pixels.first; p < pixels.end; ++p, ++at) *at = blend(first[p], second[p], weight);
  } else {
    for (int p = pixels.first; p < pixels.end; ++p, at += k)
      std::fill_n(at, k, blend(first[p], second[p], weight));
  }
  for (int r = 1; r < rows; ++r) {
    std::memcpy(start + static_cast<ptrdiff_t>(r) * pitch, start,
                sizeof(uint32_t) * static_cast<size_t>(pixels.width() * k));
  }
}

void PictureScaler::findTargetSpans(const ChangedSpans& changes, int y) {
  // The picture's runs are apart, but between whole factors neighbouring
  // ones can reach the same target column: those are joined.
  Span pending{};
  for (const Span s : changes.row(y)) {
    const Span t = targetColumns(s);
    if (t.empty()) continue;
    if (!pending.empty() && t.first <= pending.end) {
      pending.end = std::max(pending.end, t.end);
      continue;
    }
    if (!pending.empty()) targetSpans_.add(y, pending);
    pending = t;
  }
  if (!pending.empty()) targetSpans_.add(y, pending);
}

std::span<const Span> PictureScaler::columnsOfRow(const ChangedSpans& spans, const Tap& t) {
  const std::span<const Span> a = spans.row(t.first);
  if (t.second == t.first) return a;
  const std::span<const Span> b = spans.row(t.second);
  if (b.empty()) return a;
  if (a.empty()) return b;
  // Both sorted: merged, overlapping and touching runs joined.
  rowUnion_.clear();
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const Span next = j == b.size() || (i < a.size() && a[i].first <= b[j].first) ? a[i++] : b[j++];
    if (!rowUnion_.empty() && next.first <= rowUnion_.back().end) {
      rowUnion_.back().end = std::max(rowUnion_.back().end, next.end);
    } else {
      rowUnion_.push_back(next);
    }
  }
  return rowUnion_;
}

void PictureScaler::draw(const uint32_t* picture, const ChangedSpans& changes, bool everything,
                         uint32_t* canvas, int pitch, std::vector<Band>& drawn) {
  drawFrom(ColourRows{picture, source_.width}, changes, everything,
           {canvas, pitch, layout_.x, layout_.y, wholeFactor_, true}, drawn);
}

void PictureScaler::draw(IndexedPicture picture, const ChangedSpans& changes, bool everything,
                         uint32_t* canvas, int pitch, std::vector<Band>& drawn) {
  drawFrom(IndexedRows{picture.pixels, picture.colours->data(), source_.width}, changes, everything,
           {canvas, pitch, layout_.x, layout_.y, wholeFactor_, true}, drawn);
}

template <class Pixels>
void PictureScaler::drawFrom(const Pixels& picture, const ChangedSpans& changes, bool everything,
                             const Target& target, std::vector<Band>& drawn) {
  const int width = layout_.width;
  if (width <= 0 || layout_.height <= 0) return;
  uint32_t* const canvas = target.pixels;
  const int pitch = target.pitch;
  // With whole factors across, the runs to draw are the picture's own (in
  // picture columns); between them, their target columns.
  const int k = wholeFactor_;
  const ChangedSpans* spans = &targetSpans_;
  if (everything) {
    targetSpans_.whole(source_.height, k > 0 ? source_.width : width);
  } else if (k > 0) {
    spans = &changes;
  } else {
    targetSpans_.clear(source_.height);
    for (int y = 0; y < source_.height; ++y) findTargetSpans(changes, y);
  }
  if (k == 0) {
    for (int y = 0; y < source_.height; ++y) {
      const auto pictureRow = picture.row(y);
      uint32_t* scaled = scaledRows_.data() + static_cast<size_t>(y) * width;
      for (const Span columns : targetSpans_.row(y)) scaleRow(pictureRow, columns, scaled);
    }
  }
  if (everything && !target.canvas) {
    drawn.push_back({0, layout_.height, 0, source_.width});
  } else if (everything) {
    // Black where the picture does not go: the rows above and below it, and
    // either side of it (the picture's own rectangle is drawn whole below).
    const uint32_t black = 0xFF000000u;
    for (int y = 0; y < canvasHeight_; ++y) {
      uint32_t* row = canvas + static_cast<size_t>(y) * pitch;
      if (y < layout_.y || y >= layout_.y + layout_.height) {
        std::fill(row, row + canvasWidth_, black);
      } else {
        std::fill(row, row + layout_.x, black);
        std::fill(row + layout_.x + width, row + canvasWidth_, black);
      }
    }
    drawn.push_back({0, canvasHeight_, 0, canvasWidth_});
  }
  Band band{-1, -1, width, 0};  // in the target rectangle's rows and columns
  const auto endBand = [&](int y) {
    if (band.firstRow < 0) return;
    if (!everything) {
      drawn.push_back({target.y + band.firstRow, target.y + y, target.x + band.firstColumn,
                       target.x + band.endColumn});
    }
    band = {-1, -1, width, 0};
  };
  if (k > 0 && !everything) {
    // The window's memory a present draws into is seldom still in the cache:
    // asked for all at once, its lines come in together, not one by one.
    for (int y = 0; y < layout_.height; ++y) {
      const Tap& t = rowTaps_[static_cast<size_t>(y)];
      if (sameRows_[static_cast<size_t>(y)] == 0 || t.first != t.second) continue;
      const uint32_t* out = canvas + static_cast<size_t>(target.y + y) * pitch + target.x;
      for (const Span s : spans->row(t.first)) {
        for (int r = 0; r < sameRows_[static_cast<size_t>(y)]; ++r)
          __builtin_prefetch(out + static_cast<ptrdiff_t>(r) * pitch + s.first * target.across, 1);
      }
    }
  }
  std::span<const Span> columns;
  for (int y = 0; y < layout_.height; ++y) {
    const Tap& t = rowTaps_[static_cast<size_t>(y)];
    // The rows after the first of those reading the same picture rows have
    // its columns.
    if (sameRows_[static_cast<size_t>(y)] > 0) columns = columnsOfRow(*spans, t);
    if (columns.empty()) {
      endBand(y);
      continue;
    }
    uint32_t* out = canvas + static_cast<size_t>(target.y + y) * pitch + target.x;
    const int scale = k > 0 ? target.across : 1;
    if (k > 0) {
      // Each picture row (or blend of two) drawn straight into the target
      // rows showing it, when the first of them comes (the others read the
      // same rows, so have the same columns to draw).
      const int rows = sameRows_[static_cast<size_t>(y)];
      if (rows > 0) {
        const auto first = picture.row(t.first);
        const auto second = picture.row(t.second);
        for (const Span s : columns)
          drawPixels(first, second, t.weight, s, target.across, out, rows, pitch);
      }
    } else {
      const uint32_t* a = scaledRows_.data() + static_cast<size_t>(t.first) * width;
      const uint32_t* b = scaledRows_.data() + static_cast<size_t>(t.second) * width;
      for (const Span s : columns) {
        if (t.weight == 0) {
          std::memcpy(out + s.first, a + s.first,
                      sizeof(uint32_t) * static_cast<size_t>(s.width()));
        } else {
          for (int x = s.first; x < s.end; ++x) out[x] = blend(a[x], b[x], t.weight);
        }
      }
    }
    if (band.firstRow < 0) band.firstRow = y;
    band.firstColumn = std::min(band.firstColumn, columns.front().first * scale);
    band.endColumn = std::max(band.endColumn, columns.back().end * scale);
  }
  endBand(layout_.height);
}

}  // namespace vs
