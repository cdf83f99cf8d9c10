// The flood fill scans its rows eight pixels at a time, run by run. Here it is
// held against a fill searched pixel by pixel from the rules, on screens of
// random blots in few colours (so runs end at every place within a word, at
// the viewport's edges, and runs already in the paint colour occur), from
// many starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "machine/display_state.h"
#include "machine/graphics.h"

namespace vs::testing {
namespace {

// The fill of the game's rules, from their statement rather than from the
// fill's loop of runs: the region is every pixel reached from the start through
// left, right, upper and lower neighbours inside the viewport and not of the
// border colour; a run of such pixels (a row's stretch between border pixels
// or the viewport's edges) that the screen held wholly in the paint colour
// before the fill is a wall, neither crossed nor needing paint. Searched pixel
// by pixel, breadth first.
void fillByTheRules(DisplayState& d, int x, int y, uint8_t paint, uint8_t border) {
  const PixelRect v = d.viewport;
  if (x < v.x1 || x > v.x2 || y < v.y1 || y > v.y2) return;
  const auto at = [&](int px, int py) { return static_cast<size_t>(py) * 640 + px; };
  std::vector<bool> wall(640 * 480, false);
  for (int py = v.y1; py <= v.y2; ++py) {
    const uint8_t* row = d.row(py);
    for (int left = v.x1; left <= v.x2;) {
      if (row[left] == border) {
        ++left;
        continue;
      }
      int right = left;
      bool allPaint = true;
      for (; right <= v.x2 && row[right] != border; ++right) allPaint &= row[right] == paint;
      for (int px = left; px < right; ++px) wall[at(px, py)] = allPaint;
      left = right;
    }
  }
  const auto open = [&](int px, int py) {
    return px >= v.x1 && px <= v.x2 && py >= v.y1 && py <= v.y2 && d.row(py)[px] != border &&
           !wall[at(px, py)];
  };
  if (!open(x, y)) return;
  std::vector<bool> reached(640 * 480, false);
  std::deque<std::pair<int, int>> next{{x, y}};
  reached[at(x, y)] = true;
  while (!next.empty()) {
    const auto [px, py] = next.front();
    next.pop_front();
    for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}}) {
      if (open(nx, ny) && !reached[at(nx, ny)]) {
        reached[at(nx, ny)] = true;
        next.emplace_back(nx, ny);
      }
    }
  }
  for (int py = v.y1; py <= v.y2; ++py) {
    for (int px = v.x1; px <= v.x2; ++px) {
      if (reached[at(px, py)]) d.row(py)[px] = paint;
    }
  }
}

TEST(FloodFillScans, PaintExactlyWhatTheRulesPaint) {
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
      fillByTheRules(*expected, x, y, static_cast<uint8_t>(paint), static_cast<uint8_t>(border));
      floodFillPixels(*screen, x, y, paint, border);
      ASSERT_TRUE(screen->frameBuffer == expected->frameBuffer)
          << "start (" << x << ", " << y << "), paint " << paint << ", border " << border;
    }
  }
}

}  // namespace
}  // namespace vs::testing
