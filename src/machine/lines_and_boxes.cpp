// Lines, box outlines and filled boxes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"

namespace vs {

namespace {

// Walks the line from its left end. `Plot` receives every pixel of the walk
// and returns false once no later pixel can lie inside the viewport.
template <typename Plot>
void walkLine(int xa, int ya, int xb, int yb, Plot plot) {
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int dx = xb - xa;
  const int dy = std::abs(yb - ya);
  const int sy = yb >= ya ? 1 : -1;
  int x = xa, y = ya;
  if (dx > dy) {
    // Mostly horizontal: the minor step comes once the ideal position has
    // moved a quarter pixel.
    int e = 4 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      if (!plot(x, y)) return;
      if (e >= 0) {
        y += sy;
        e += 4 * (dy - dx);
      } else {
        e += 4 * dy;
      }
      ++x;
    }
  } else if (dx > 0) {
    // Mostly vertical, and exact diagonals.
    int e = 4 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      if (!plot(x, y)) return;
      if (e >= 0) {
        ++x;
        e += 4 * (dx - dy);
      } else {
        e += 4 * dx;
      }
      y += sy;
    }
  } else {
    for (int i = 0; i <= dy; ++i, y += sy) {
      if (!plot(x, y)) return;
    }
  }
}

void requireGraphicsMode(const DisplayState& d) {
  if (d.mode == 0) raiseError(kErrorIllegalCall);
}

}  // namespace

void drawPixelLine(DisplayState& d, int xa, int ya, int xb, int yb, int colour) {
  const PixelRect& v = d.viewport;
  const int left = std::min(xa, xb), right = std::max(xa, xb);
  const int top = std::min(ya, yb), bottom = std::max(ya, yb);
  if (right < v.x1 || left > v.x2 || bottom < v.y1 || top > v.y2) return;
  const uint8_t c = storedColour(d, colour);
  uint8_t* const pixels = d.frameBuffer.data();
  const int width = d.width;

  if (left >= v.x1 && right <= v.x2 && top >= v.y1 && bottom <= v.y2) {
    walkLine(xa, ya, xb, yb, [&](int x, int y) {
      pixels[static_cast<size_t>(y) * width + x] = c;
      return true;
    });
    return;
  }

  // The line crosses the viewport's edge: it is walked whole from its true
  // ends and only the pixels inside are plotted. The walk runs rightward, and
  // up or down throughout, so it can stop once it has passed the viewport.
  const bool downward = (xa <= xb) ? (yb >= ya) : (ya >= yb);
  walkLine(xa, ya, xb, yb, [&](int x, int y) {
    if (x > v.x2 || (downward ? y > v.y2 : y < v.y1)) return false;
    if (x >= v.x1 && y >= v.y1 && y <= v.y2) pixels[static_cast<size_t>(y) * width + x] = c;
    return true;
  });
}

void drawLine(DisplayState& d, double x1, double y1, double x2, double y2, int colour) {
  requireGraphicsMode(d);
  const PixelPoint a = mapPoint(d, x1, y1);
  const PixelPoint b = moveCursorsTo(d, x2, y2);
  drawPixelLine(d, a.x, a.y, b.x, b.y, colour);
  d.turtleColour = colour;
}

void drawBox(DisplayState& d, double x1, double y1, double x2, double y2, int colour) {
  requireGraphicsMode(d);
  const PixelPoint a = mapPoint(d, x1, y1);
  const PixelPoint b = moveCursorsTo(d, x2, y2);
  const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  drawPixelLine(d, left, bottom, right, bottom, colour);
  drawPixelLine(d, left, top, right, top, colour);
  drawPixelLine(d, right, bottom, right, top, colour);
  drawPixelLine(d, left, bottom, left, top, colour);
  d.turtleColour = colour;
}

void fillBox(DisplayState& d, double x1, double y1, double x2, double y2, int colour) {
  requireGraphicsMode(d);
  const PixelPoint a = mapPoint(d, x1, y1);
  const PixelPoint b = moveCursorsTo(d, x2, y2);
  d.turtleColour = colour;
  const PixelRect& v = d.viewport;
  const int left = std::max(std::min(a.x, b.x), v.x1);
  const int right = std::min(std::max(a.x, b.x), v.x2);
  const int top = std::max(std::min(a.y, b.y), v.y1);
  const int bottom = std::min(std::max(a.y, b.y), v.y2);
  const uint8_t c = storedColour(d, colour);
  for (int y = top; y <= bottom; ++y) {
    if (left <= right) std::fill(d.row(y) + left, d.row(y) + right + 1, c);
  }
}

}  // namespace vs
