// Flood fill by horizontal runs, with a fixed queue of pending runs.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"

namespace vs {

namespace {

// Row scans eight pixels at a time. Each finds exactly what the pixel by
// pixel loop would; they only read whole words where the row allows.
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

uint64_t load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
// Bit 7 of every byte of `w` that equals `value` (and no other bit).
uint64_t bytesEqual(uint64_t w, uint8_t value) {
  const uint64_t x = w ^ (kEveryByte * value);
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// The first column of from..to (from <= to + 1) holding `value`, or to + 1.
int findForward(const uint8_t* row, int from, int to, uint8_t value) {
  int x = from;
  for (; x + 8 <= to + 1; x += 8) {
    const uint64_t m = bytesEqual(load8(row + x), value);
    if (m != 0) return x + std::countr_zero(m) / 8;
  }
  for (; x <= to; ++x) {
    if (row[x] == value) return x;
  }
  return to + 1;
}
// The last column of from..to (from <= to + 1) holding `value`, or from - 1.
int findBackward(const uint8_t* row, int from, int to, uint8_t value) {
  int x = to;
  for (; x - 8 >= from - 1; x -= 8) {
    const uint64_t m = bytesEqual(load8(row + x - 7), value);
    if (m != 0) return x - std::countl_zero(m) / 8;
  }
  for (; x >= from; --x) {
    if (row[x] == value) return x;
  }
  return from - 1;
}
// Whether every column of from..to holds `value`.
bool allEqual(const uint8_t* row, int from, int to, uint8_t value) {
  int x = from;
  for (; x + 8 <= to + 1; x += 8) {
    if (load8(row + x) != kEveryByte * value) return false;
  }
  for (; x <= to; ++x) {
    if (row[x] != value) return false;
  }
  return true;
}

// A run: the pixels xl..xr of row y, none of them of the border colour,
// bounded by the border colour or the viewport on both sides.
struct Run {
  int16_t xl, xr, y;
};

class RunFill {
 public:
  RunFill(DisplayState& d, uint8_t paint, uint8_t border)
      : d_(d), v_(d.viewport), paint_(paint), border_(border) {}

  void fillFrom(int x, int y) {
    const uint8_t* row = d_.row(y);
    if (row[x] == border_) return;
    queueRun(x, y);
    while (pending_ > 0) {
      const Run run = queue_[static_cast<size_t>(--pending_)];
      uint8_t* pixels = d_.row(run.y);
      // Reached meanwhile by another path: painted and spread already.
      if (allPaint(pixels, run.xl, run.xr)) continue;
      std::fill(pixels + run.xl, pixels + run.xr + 1, paint_);
      if (run.y > v_.y1) queueRunsOfRow(run.xl, run.xr, run.y - 1);
      if (run.y < v_.y2) queueRunsOfRow(run.xl, run.xr, run.y + 1);
    }
  }

 private:
  bool allPaint(const uint8_t* pixels, int xl, int xr) const {
    return allEqual(pixels, xl, xr, paint_);
  }

  // Queues every run of row `y` that touches the columns xl..xr.
  void queueRunsOfRow(int xl, int xr, int y) {
    const uint8_t* row = d_.row(y);
    for (int x = xl; x <= xr; ++x) {
      if (row[x] == border_) continue;
      x = queueRun(x, y);
    }
  }

  // Queues the run through (x, y), unless every pixel of it already has the
  // paint colour: such a run is painted without change and leads nowhere.
  // Returns the run's right end.
  int queueRun(int x, int y) {
    const uint8_t* row = d_.row(y);
    const int xl = findBackward(row, v_.x1, x - 1, border_) + 1;
    const int xr = findForward(row, x + 1, v_.x2, border_) - 1;
    if (allPaint(row, xl, xr)) return xr;
    if (pending_ == kFillQueueCapacity) raiseError(kErrorOutOfMemory);
    queue_[static_cast<size_t>(pending_++)] = {static_cast<int16_t>(xl), static_cast<int16_t>(xr),
                                               static_cast<int16_t>(y)};
    return xr;
  }

  DisplayState& d_;
  const PixelRect v_;
  const uint8_t paint_, border_;
  int pending_ = 0;
  std::array<Run, kFillQueueCapacity> queue_;
};

}  // namespace

void floodFillPixels(DisplayState& d, int x, int y, int paintColour, int borderColour) {
  if (!insideViewport(d, x, y)) return;
  RunFill fill(d, storedColour(d, paintColour), storedColour(d, borderColour));
  fill.fillFrom(x, y);
}

void paintRegion(DisplayState& d, double x, double y, int paintColour, int borderColour) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
  const PixelPoint p = moveCursorsTo(d, x, y);
  d.turtleColour = paintColour;
  floodFillPixels(d, p.x, p.y, paintColour, borderColour);
}

void paintRegionRelative(DisplayState& d, double dx, double dy, int paintColour, int borderColour) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
  if (d.logicalWindow.active) {
    paintRegion(d, static_cast<double>(d.logicalCursorX) + dx,
                static_cast<double>(d.logicalCursorY) + dy, paintColour, borderColour);
  } else {
    paintRegion(d, d.pixelCursorX + dx, d.pixelCursorY + dy, paintColour, borderColour);
  }
}

}  // namespace vs
