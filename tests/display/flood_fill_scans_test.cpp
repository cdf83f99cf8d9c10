// The flood fill scans its rows eight pixels at a time. Here it is held
// against the same fill done pixel by pixel, on screens of random blots in
// few colours (so runs end at every place within a word, at the viewport's
// edges, and runs already in the paint colour occur), from many starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/graphics.h"

namespace vs::testing {
namespace {

// The fill of the game's rules, one pixel at a time: runs painted whole,
// rows above and below searched for further runs, and a run wholly in the
// paint colour neither queued nor used to go further.
class PixelByPixelFill {
 public:
  PixelByPixelFill(DisplayState& d, uint8_t paint, uint8_t border)
      : d_(d), v_(d.viewport), paint_(paint), border_(border), queue_(640 * 480) {}

  void fillFrom(int x, int y) {
    if (!insideViewport(d_, x, y) || d_.row(y)[x] == border_) return;
    queueRun(x, y);
    while (pending_ > 0) {
      const Run run = queue_[static_cast<size_t>(--pending_)];
      uint8_t* pixels = d_.row(run.y);
      if (allPaint(pixels, run.xl, run.xr)) continue;
      std::fill(pixels + run.xl, pixels + run.xr + 1, paint_);
      if (run.y > v_.y1) queueRunsOfRow(run.xl, run.xr, run.y - 1);
      if (run.y < v_.y2) queueRunsOfRow(run.xl, run.xr, run.y + 1);
    }
  }

 private:
  struct Run {
    int xl, xr, y;
  };
  bool allPaint(const uint8_t* pixels, int xl, int xr) const {
    for (int x = xl; x <= xr; ++x) {
      if (pixels[x] != paint_) return false;
    }
    return true;
  }
  void queueRunsOfRow(int xl, int xr, int y) {
    const uint8_t* row = d_.row(y);
    for (int x = xl; x <= xr; ++x) {
      if (row[x] != border_) x = queueRun(x, y);
    }
  }
  int queueRun(int x, int y) {
    const uint8_t* row = d_.row(y);
    int xl = x, xr = x;
    while (xl > v_.x1 && row[xl - 1] != border_) --xl;
    while (xr < v_.x2 && row[xr + 1] != border_) ++xr;
    if (!allPaint(row, xl, xr)) queue_[static_cast<size_t>(pending_++)] = {xl, xr, y};
    return xr;
  }

  DisplayState& d_;
  const PixelRect v_;
  const uint8_t paint_, border_;
  int pending_ = 0;
  std::vector<Run> queue_;
};

TEST(FloodFillScans, PaintExactlyWhatAPixelByPixelFillPaints) {
  std::mt19937 random(20240611);
  auto screen = std::make_unique<DisplayState>();
  auto expected = std::make_unique<DisplayState>();
  setScreenMode(*screen, 12);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Rectangular blots of colours 0..3, from specks to long bars.
    std::fill(screen->frameBuffer.begin(), screen->frameBuffer.end(), uint8_t{0});
    for (int blot = 0; blot < 1500; ++blot) {
      const int x = static_cast<int>(random() % 640), y = static_cast<int>(random() % 480);
      const int w = 1 + static_cast<int>(random() % (blot % 3 == 0 ? 40 : 6));
      const int h = 1 + static_cast<int>(random() % 4);
      const auto colour = static_cast<uint8_t>(random() % 4);
      for (int yy = y; yy < std::min(480, y + h); ++yy) {
        std::fill(screen->row(yy) + x, screen->row(yy) + std::min(640, x + w), colour);
      }
    }
    // Every third round inside a viewport with odd edges.
    if (round % 3 == 0) {
      setViewport(*screen, 13 + round % 8, 21, 626 - round % 7, 470, std::nullopt, std::nullopt);
    } else {
      resetViewport(*screen);
    }
    const int paint = static_cast<int>(random() % 4), border = static_cast<int>(random() % 4);
    for (int start = 0; start < 6; ++start) {
      const int x = static_cast<int>(random() % 640), y = static_cast<int>(random() % 480);
      *expected = *screen;
      PixelByPixelFill(*expected, static_cast<uint8_t>(paint), static_cast<uint8_t>(border))
          .fillFrom(x, y);
      floodFillPixels(*screen, x, y, paint, border);
      ASSERT_TRUE(screen->frameBuffer == expected->frameBuffer)
          << "start (" << x << ", " << y << "), paint " << paint << ", border " << border;
    }
  }
}

}  // namespace
}  // namespace vs::testing
