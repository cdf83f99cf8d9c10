#include "platform/shared/picture_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "machine/graphics.h"
#include "platform/shared/shown_screen.h"
#include "support/scribble.h"

namespace vs {
namespace {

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
  s.draw(picture.data(), ChangedSpans{}, true, d.canvas.data(), w, d.bands);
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

// Every pixel as the two steps would give it, worked out in floating point:
// the picture enlarged by whole factors (nearest neighbour) into the stage,
// and the stage sampled linearly at each target pixel's centre. Whole
// factors across with a blended height (320x200 at 1280x960) is the case
// the scaler takes straight from the picture.
TEST(PictureScaler, EveryPixelIsTheLinearSampleOfTheEnlargedStage) {
  struct Case {
    int width, height;
    PictureSize src;
  } cases[] = {{1280, 960, {320, 200}},  {1000, 750, {320, 200}},  {1280, 960, {640, 480}},
               {1000, 750, {640, 480}},  {1920, 1080, {640, 480}}, {960, 720, {320, 200}},
               {1280, 1024, {640, 480}}, {1300, 961, {320, 200}}};
  std::mt19937 random(11);
  for (const Case& c : cases) {
    std::vector<uint32_t> picture(static_cast<size_t>(c.src.width) * c.src.height);
    for (uint32_t& p : picture) p = 0xFF000000u | (random() & 0x00FFFFFFu);
    PictureScaler s;
    s.configure(c.width, c.height, c.src);
    const PictureLayout& l = s.layout();
    const Drawn d = drawWhole(s, picture, c.width, c.height);
    const int stageWidth = l.stageWidth > 0 ? l.stageWidth : l.width;
    const int stageHeight = l.stageHeight > 0 ? l.stageHeight : l.height;
    const int kx = stageWidth / c.src.width, ky = stageHeight / c.src.height;
    // Where target pixel i samples a stage of `stage` pixels: the two stage
    // pixels either side and the share of the second.
    struct Sample {
      int first, second;
      double share;
    };
    const auto sample = [](int i, int target, int stage) {
      const double u =
          std::clamp((i + 0.5) * stage / target - 0.5, 0.0, static_cast<double>(stage - 1));
      const int first = static_cast<int>(u);
      return Sample{first, std::min(first + 1, stage - 1), u - first};
    };
    int worst = 0;
    for (int y = 0; y < l.height; ++y) {
      const Sample v = sample(y, l.height, stageHeight);
      for (int x = 0; x < l.width; ++x) {
        const Sample u = sample(x, l.width, stageWidth);
        const auto stage = [&](int sx, int sy) {
          return picture[static_cast<size_t>(sy / ky) * c.src.width + sx / kx];
        };
        const uint32_t got = d.canvas[static_cast<size_t>(l.y + y) * c.width + l.x + x];
        for (int shift : {0, 8, 16}) {
          const double top = (1 - u.share) * channel(stage(u.first, v.first), shift) +
                             u.share * channel(stage(u.second, v.first), shift);
          const double bottom = (1 - u.share) * channel(stage(u.first, v.second), shift) +
                                u.share * channel(stage(u.second, v.second), shift);
          const double want = (1 - v.share) * top + v.share * bottom;
          worst = std::max(worst, static_cast<int>(std::lround(
                                      std::abs(want - static_cast<double>(channel(got, shift))))));
        }
        ASSERT_LE(worst, 2) << c.width << "x" << c.height << " of " << c.src.width << "x"
                            << c.src.height << ": " << x << "," << y;
      }
    }
    // Around the picture, black.
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (y >= l.y && y < l.y + l.height && x >= l.x && x < l.x + l.width) continue;
        ASSERT_EQ(d.canvas[static_cast<size_t>(y) * c.width + x], 0xFF000000u)
            << c.width << "x" << c.height << ": " << x << "," << y;
      }
    }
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

// Draws `changes` (covering every pixel where `after` differs from `before`)
// over a canvas that shows `before`. The canvas has to come out as a whole
// drawing of `after` does, and every canvas pixel that changed has to lie
// in one of the bands drawn. Returns them.
std::vector<PictureScaler::Band> expectRedrawMatches(int w, int h, PictureSize src,
                                                     const std::vector<uint32_t>& before,
                                                     const std::vector<uint32_t>& after,
                                                     const ChangedSpans& changes,
                                                     const std::string& what) {
  PictureScaler s;
  s.configure(w, h, src);
  Drawn incremental = drawWhole(s, before, w, h);
  const std::vector<uint32_t> shown = incremental.canvas;
  incremental.bands.clear();
  s.draw(after.data(), changes, false, incremental.canvas.data(), w, incremental.bands);

  PictureScaler fresh;
  fresh.configure(w, h, src);
  const Drawn whole = drawWhole(fresh, after, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      EXPECT_EQ(incremental.canvas[i], whole.canvas[i]) << what << ": " << x << "," << y;
      if (incremental.canvas[i] == shown[i]) continue;
      const bool inBand = std::any_of(
          incremental.bands.begin(), incremental.bands.end(), [&](const PictureScaler::Band& b) {
            return y >= b.firstRow && y < b.endRow && x >= b.firstColumn && x < b.endColumn;
          });
      EXPECT_TRUE(inBand) << what << ": " << x << "," << y << " changed outside the bands";
      if (::testing::Test::HasFailure()) return incremental.bands;
    }
  }
  return incremental.bands;
}

// Redrawing only the changed runs of rows gives the same canvas as drawing
// everything again, at whole factors and between them, and draws only
// near the changes.
TEST(PictureScaler, RedrawOfChangedRunsMatchesWholeRedraw) {
  struct Change {
    int row;
    std::vector<Span> runs;
  };
  struct Case {
    const char* what;
    std::vector<Change> changes;
  } cases[] = {
      {"several runs in a row", {{100, {{3, 5}, {50, 60}, {300, 302}}}}},
      {"runs at the row's edges", {{0, {{0, 1}, {639, 640}}}, {479, {{0, 4}, {600, 640}}}}},
      {"neighbouring rows with other runs", {{200, {{10, 20}}}, {201, {{15, 40}, {500, 510}}}}},
      {"runs one pixel apart", {{50, {{100, 101}, {102, 103}}}, {51, {{101, 102}}}}},
      {"a whole row", {{300, {{0, 640}}}}},
  };
  const PictureSize src{640, 480};
  const std::vector<uint32_t> before = blocks(src);
  for (const Case& c : cases) {
    std::vector<uint32_t> after = before;
    ChangedSpans changes;
    changes.clear(src.height);
    for (const Change& change : c.changes) {
      for (const Span run : change.runs) {
        changes.add(change.row, run);
        for (int x = run.first; x < run.end; ++x)
          after[static_cast<size_t>(change.row) * src.width + x] = 0xFFFFFF55u - x;
      }
    }
    for (auto [w, h] : {std::pair{1280, 960}, std::pair{1000, 750}, std::pair{1366, 768},
                        std::pair{1920, 1200}, std::pair{1920, 1440}, std::pair{700, 525}}) {
      const std::string what =
          std::string(c.what) + " at " + std::to_string(w) + "x" + std::to_string(h);
      const std::vector<PictureScaler::Band> bands =
          expectRedrawMatches(w, h, src, before, after, changes, what);
      if (::testing::Test::HasFailure()) return;
      // Nothing outside the changes' bounds was drawn.
      const PictureLayout l = layoutPicture(w, h, src);
      const double scale = static_cast<double>(l.height) / src.height;
      Span rows{src.height, 0}, columns{src.width, 0};
      for (const Change& change : c.changes) {
        rows = {std::min(rows.first, change.row), std::max(rows.end, change.row + 1)};
        columns = {std::min(columns.first, change.runs.front().first),
                   std::max(columns.end, change.runs.back().end)};
      }
      for (const PictureScaler::Band& b : bands) {
        EXPECT_GE(b.firstRow, l.y + rows.first * scale - 2) << what;
        EXPECT_LE(b.endRow, l.y + rows.end * scale + 2) << what;
        EXPECT_GE(b.firstColumn, l.x + columns.first * scale - 2) << what;
        EXPECT_LE(b.endColumn, l.x + columns.end * scale + 2) << what;
      }
    }
  }
}

// The window's way: random sparse changes between two screens found by the
// copy of the screen, turned into the picture run by run and scaled, at
// whole factors and between them, come out as a whole drawing of the new
// screen.
TEST(PictureScaler, RandomChangesOfScreensMatchWholeRedraw) {
  std::mt19937 random(7);
  struct Case {
    int mode, width, height;
  } cases[] = {{12, 1280, 960}, {12, 1000, 750}, {12, 1366, 768},
               {13, 1280, 960}, {13, 1000, 750}, {13, 1920, 1080}};
  for (const Case& c : cases) {
    DisplayState d;
    setScreenMode(d, c.mode);
    for (size_t i = 0; i < d.frameBuffer.size(); ++i)
      d.frameBuffer[i] = static_cast<uint8_t>(i / 8 * 7 % 16);
    const PictureSize src = pictureSize(d);
    std::vector<uint32_t> before(static_cast<size_t>(src.width) * src.height);
    renderPicture(d, before.data());
    ShownScreen shown;
    shown.take(d);
    ChangedSpans changes;
    bool whole = false;

    for (int round = 0; round < 3; ++round) {
      testing::scribble(d, random, 400, 12, 16);
      ASSERT_TRUE(shown.changes(d, changes, whole));
      ASSERT_FALSE(whole);
      std::vector<uint32_t> after = before;
      const PaletteColours colours = paletteColours(d);
      for (int y = 0; y < src.height; ++y) {
        for (const Span s : changes.row(y))
          renderPictureSpan(d, colours, y, s.first, s.end, after.data());
      }
      std::vector<uint32_t> fresh(after.size());
      renderPicture(d, fresh.data());
      ASSERT_EQ(after, fresh) << "mode " << c.mode << ": the runs miss a change";
      const std::string what = "mode " + std::to_string(c.mode) + " at " + std::to_string(c.width) +
                               "x" + std::to_string(c.height) + ", round " + std::to_string(round);
      const std::vector<PictureScaler::Band> bands =
          expectRedrawMatches(c.width, c.height, src, before, after, changes, what);
      if (::testing::Test::HasFailure()) return;

      // The frame buffer drawn through the palette's colours, without the
      // picture, draws what the picture does: the changes and the whole.
      PictureScaler indexed;
      indexed.configure(c.width, c.height, src);
      Drawn drawn = drawWhole(indexed, before, c.width, c.height);
      drawn.bands.clear();
      const PictureScaler::IndexedPicture frame{d.frameBuffer.data(), &colours};
      indexed.draw(frame, changes, false, drawn.canvas.data(), c.width, drawn.bands);
      PictureScaler fromPicture;
      fromPicture.configure(c.width, c.height, src);
      const Drawn expected = drawWhole(fromPicture, after, c.width, c.height);
      EXPECT_TRUE(drawn.canvas == expected.canvas)
          << what << ": the changes, from the frame buffer";
      EXPECT_EQ(drawn.bands.size(), bands.size()) << what;
      std::vector<uint32_t> all(expected.canvas.size(), 0x12345678u);
      std::vector<PictureScaler::Band> allBands;
      indexed.draw(frame, ChangedSpans{}, true, all.data(), c.width, allBands);
      EXPECT_TRUE(all == expected.canvas) << what << ": the whole, from the frame buffer";
      if (::testing::Test::HasFailure()) return;
      shown.take(d, changes, whole);
      before = after;
    }
  }
}

}  // namespace
}  // namespace vs
