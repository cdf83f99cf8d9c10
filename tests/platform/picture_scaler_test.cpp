#include "platform/shared/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vs {
namespace {

using Span = PictureScaler::Span;

uint32_t channel(uint32_t p, int shift) {
  return (p >> shift) & 0xFF;
}

// A picture of blocks of 8x8 pixels in a few colours.
std::vector<uint32_t> blocks(PictureSize s) {
  const uint32_t colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF5555FFu, 0xFFAA0000u, 0xFF00AA00u};
  std::vector<uint32_t> p(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x)
      p[static_cast<size_t>(y) * s.width + x] = colours[(x / 8 * 7 + y / 8 * 3) % 5];
  }
  return p;
}

struct Drawn {
  std::vector<uint32_t> canvas;
  std::vector<PictureScaler::Band> bands;
};

Drawn drawWhole(PictureScaler& s, const std::vector<uint32_t>& picture, int w, int h) {
  Drawn d{std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x12345678u), {}};
  s.draw(picture.data(), std::vector<Span>(static_cast<size_t>(s.source().height)), true,
         d.canvas.data(), w, d.bands);
  return d;
}

TEST(PictureScaler, WholeFactorIsNearestNeighbourWithBlackBands) {
  const PictureSize src{640, 480};
  const std::vector<uint32_t> picture = blocks(src);
  PictureScaler s;
  s.configure(1280, 1024, src);
  const Drawn d = drawWhole(s, picture, 1280, 1024);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const uint32_t expected = y < 32 || y >= 992
                                    ? 0xFF000000u
                                    : picture[static_cast<size_t>((y - 32) / 2) * 640 + x / 2];
      ASSERT_EQ(d.canvas[static_cast<size_t>(y) * 1280 + x], expected) << x << "," << y;
    }
  }
}

// Between whole factors: inside a block of one colour the picture's colour
// exactly, at the edges between blocks a mix of the colours on either side.
TEST(PictureScaler, SharpScalingBlendsOnlyAtEdges) {
  struct Case {
    int width, height;
    PictureSize src;
  } cases[] = {{1000, 750, {640, 480}},
               {1900, 1070, {640, 480}},
               {1280, 960, {320, 200}},
               {900, 700, {640, 400}}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> picture = blocks(c.src);
    PictureScaler s;
    s.configure(c.width, c.height, c.src);
    const PictureLayout& l = s.layout();
    const Drawn d = drawWhole(s, picture, c.width, c.height);
    int exact = 0, mixed = 0;
    for (int y = 0; y < l.height; ++y) {
      for (int x = 0; x < l.width; ++x) {
        // The picture pixel under the centre of this one, and its neighbours.
        const int px = std::min((2 * x + 1) * c.src.width / (2 * l.width), c.src.width - 1);
        const int py = std::min((2 * y + 1) * c.src.height / (2 * l.height), c.src.height - 1);
        const uint32_t got = d.canvas[static_cast<size_t>(l.y + y) * c.width + l.x + x];
        uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(px + dx, 0, c.src.width - 1),
                      ny = std::clamp(py + dy, 0, c.src.height - 1);
            const uint32_t n = picture[static_cast<size_t>(ny) * c.src.width + nx];
            uniform = uniform && n == picture[static_cast<size_t>(py) * c.src.width + px];
            for (int k = 0; k < 3; ++k) {
              lo[k] = std::min(lo[k], channel(n, 16 - 8 * k));
              hi[k] = std::max(hi[k], channel(n, 16 - 8 * k));
            }
          }
        }
        if (uniform) {
          ASSERT_EQ(got, picture[static_cast<size_t>(py) * c.src.width + px])
              << c.width << ": " << x << "," << y;
          ++exact;
        } else {
          for (int k = 0; k < 3; ++k) {
            ASSERT_GE(channel(got, 16 - 8 * k), lo[k]) << c.width << ": " << x << "," << y;
            ASSERT_LE(channel(got, 16 - 8 * k), hi[k]) << c.width << ": " << x << "," << y;
          }
          if (got != picture[static_cast<size_t>(py) * c.src.width + px]) ++mixed;
        }
      }
    }
    EXPECT_GT(exact, l.width * l.height / 2) << c.width;
    EXPECT_GT(mixed, 0) << c.width;  // the linear part does smooth
    EXPECT_EQ(d.canvas[0], l.x > 0 || l.y > 0 ? 0xFF000000u : d.canvas[0]);
  }
}

// Stripes three picture pixels wide, across and then down: between whole
// factors every edge shows at most one blended pixel, never the ramp of a
// plain smooth enlargement.
TEST(PictureScaler, EdgesBlendAtMostOnePixelWide) {
  const uint32_t colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFFAA0000u};
  const auto palette = [&](uint32_t p) {
    return std::find(colours, colours + 3, p) != colours + 3;
  };
  struct Case {
    int width, height;
    PictureSize src;
  } cases[] = {{1000, 750, {640, 480}},
               {1366, 768, {640, 480}},
               {1000, 750, {320, 200}},
               {1100, 825, {640, 400}}};
  for (const Case& c : cases) {
    for (const bool across : {true, false}) {
      std::vector<uint32_t> picture(static_cast<size_t>(c.src.width) * c.src.height);
      for (int y = 0; y < c.src.height; ++y) {
        for (int x = 0; x < c.src.width; ++x)
          picture[static_cast<size_t>(y) * c.src.width + x] = colours[(across ? x : y) / 3 % 3];
      }
      PictureScaler s;
      s.configure(c.width, c.height, c.src);
      const PictureLayout& l = s.layout();
      const Drawn d = drawWhole(s, picture, c.width, c.height);
      const auto at = [&](int i, int j) {  // i along the stripes' run, j across it
        const int x = across ? j : i, y = across ? i : j;
        return d.canvas[static_cast<size_t>(l.y + y) * c.width + l.x + x];
      };
      const int along = across ? l.height : l.width, run = across ? l.width : l.height;
      int blended = 0, widest = 0;
      for (int i = 0; i < along; ++i) {
        int width = 0;
        for (int j = 0; j < run; ++j) {
          width = palette(at(i, j)) ? 0 : width + 1;
          blended += width > 0;
          widest = std::max(widest, width);
        }
      }
      EXPECT_EQ(widest, 1) << c.width << "x" << c.height << (across ? " across" : " down");
      EXPECT_GT(blended, 0) << c.width << "x" << c.height;
    }
  }
}

// Redrawing only the changed span of a row gives the same canvas as drawing
// everything again, and touches only rows near the change.
TEST(PictureScaler, RedrawOfChangedSpansMatchesWholeRedraw) {
  struct Case {
    int width, height;
    PictureSize src;
  } cases[] = {{1280, 960, {640, 480}},
               {1000, 750, {640, 480}},
               {1920, 1080, {320, 200}},
               {1920, 1200, {640, 480}}};
  for (const Case& c : cases) {
    std::vector<uint32_t> picture = blocks(c.src);
    PictureScaler s;
    s.configure(c.width, c.height, c.src);
    Drawn incremental = drawWhole(s, picture, c.width, c.height);

    std::vector<Span> changes(static_cast<size_t>(c.src.height));
    const int row = c.src.height / 2 + 3, first = c.src.width / 3 + 5, end = first + 4;
    for (int x = first; x < end; ++x)
      picture[static_cast<size_t>(row) * c.src.width + x] = 0xFFFFFF55u;
    changes[static_cast<size_t>(row)] = {first, end};
    incremental.bands.clear();
    s.draw(picture.data(), changes, false, incremental.canvas.data(), c.width, incremental.bands);

    PictureScaler fresh;
    fresh.configure(c.width, c.height, c.src);
    const Drawn whole = drawWhole(fresh, picture, c.width, c.height);
    EXPECT_EQ(incremental.canvas, whole.canvas) << c.width << "x" << c.height;
    ASSERT_EQ(incremental.bands.size(), 1u) << c.width;
    const double scale = static_cast<double>(s.layout().height) / c.src.height;
    EXPECT_LE(incremental.bands[0].endRow - incremental.bands[0].firstRow,
              static_cast<int>(scale) + 3);
    EXPECT_NEAR(incremental.bands[0].firstRow, s.layout().y + row * scale, scale + 1);
  }
}

}  // namespace
}  // namespace vs
