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
  scaledRows_.assign(static_cast<size_t>(source.height) * layout_.width, 0);
  const bool exactColumns = layout_.stageWidth == 0 || layout_.stageWidth == layout_.width;
  wholeFactor_ = exactColumns ? layout_.width / std::max(source.width, 1) : 0;
}

PictureScaler::Span PictureScaler::targetColumns(Span s) const {
  if (s.empty()) return s;
  if (wholeFactor_ > 0) return {s.first * wholeFactor_, s.end * wholeFactor_};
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

void PictureScaler::scaleRow(const uint32_t* pictureRow, Span columns, uint32_t* out) const {
  if (wholeFactor_ == 2) {
    for (int x = columns.first; x < columns.end; x += 2) out[x] = out[x + 1] = pictureRow[x / 2];
    return;
  }
  if (wholeFactor_ > 0) {
    for (int x = columns.first; x < columns.end; ++x) out[x] = pictureRow[x / wholeFactor_];
    return;
  }
  for (int x = columns.first; x < columns.end; ++x) {
    const Tap& t = columnTaps_[static_cast<size_t>(x)];
    out[x] = blend(pictureRow[t.first], pictureRow[t.second], t.weight);
  }
}

void PictureScaler::draw(const uint32_t* picture, const std::vector<Span>& changes, bool everything,
                         uint32_t* canvas, int pitch, std::vector<Band>& drawn) {
  const int width = layout_.width;
  if (width <= 0 || layout_.height <= 0) return;
  const Span whole{0, width};
  const auto spanOf = [&](int row) {
    return everything ? whole : targetColumns(changes[static_cast<size_t>(row)]);
  };
  for (int y = 0; y < source_.height; ++y) {
    const Span columns = spanOf(y);
    if (columns.empty()) continue;
    scaleRow(picture + static_cast<size_t>(y) * source_.width, columns,
             scaledRows_.data() + static_cast<size_t>(y) * width);
  }
  if (everything) {
    for (int y = 0; y < canvasHeight_; ++y) {
      uint32_t* row = canvas + static_cast<size_t>(y) * pitch;
      std::fill(row, row + canvasWidth_, 0xFF000000u);
    }
    drawn.push_back({0, canvasHeight_});
  }
  int bandStart = -1;
  for (int y = 0; y < layout_.height; ++y) {
    const Tap& t = rowTaps_[static_cast<size_t>(y)];
    Span columns = spanOf(t.first);
    if (t.second != t.first) {
      const Span other = spanOf(t.second);
      if (columns.empty()) {
        columns = other;
      } else if (!other.empty()) {
        columns = {std::min(columns.first, other.first), std::max(columns.end, other.end)};
      }
    }
    if (!columns.empty()) {
      const uint32_t* a = scaledRows_.data() + static_cast<size_t>(t.first) * width;
      const uint32_t* b = scaledRows_.data() + static_cast<size_t>(t.second) * width;
      uint32_t* out = canvas + static_cast<size_t>(layout_.y + y) * pitch + layout_.x;
      if (t.weight == 0) {
        std::memcpy(out + columns.first, a + columns.first,
                    sizeof(uint32_t) * static_cast<size_t>(columns.end - columns.first));
      } else {
        for (int x = columns.first; x < columns.end; ++x) out[x] = blend(a[x], b[x], t.weight);
      }
      if (bandStart < 0) bandStart = y;
    } else if (bandStart >= 0) {
      if (!everything) drawn.push_back({layout_.y + bandStart, layout_.y + y});
      bandStart = -1;
    }
  }
  if (bandStart >= 0 && !everything)
    drawn.push_back({layout_.y + bandStart, layout_.y + layout_.height});
}

}  // namespace vs
