/*
 * Computes the title scene in code and turns it into palette indices, and supplies the palette,
 * the colour matching and the file encoding that go with it. drawTitleArt passes one Canvas
 * through the paint helpers from back to front; each overwrites or blends with what the earlier
 * ones left, so their order is part of the picture. The canvas keeps real-valued colours, or a
 * fixed palette index where an exact entry is wanted. A last pass copies the fixed indices,
 * dithers the marked pixels and matches colours through nearestEntry. Randomness is hashed from
 * coordinates and constant seeds, so runs repeat exactly.
 */
#include "title_art.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "machine/graphics.h"
#include "machine/picture_format.h"
#include "sequences/fire_effects.h"

namespace vs {

// Builds the palette in a scratch display state and returns only the colours. The screen mode is
// set first and the fire ramp last, so where two steps touch the same entry the later one wins.
Palette titlePalette() {
  auto d = std::make_unique<DisplayState>();
  setScreenMode(*d, 13);
  // Each value has 63 in its low byte and i in the next: entry 24 gets 24 * 256 + 63 = 6207. This
  // is the ramp from red to yellow that the letters and the upper end of heatIndex use.
  for (int i = 1; i <= 63; ++i) setPaletteEntry(*d, i, 256 * i + 63);
  setFireRamp(*d);
  return d->palette;
}

// Components are on the 6-bit scale, 0 to 63. Squared distance is enough, as only the order
// counts, and the strict comparison keeps the lowest index when several entries are equally near.
uint8_t nearestEntry(const Palette& palette, double red, double green, double blue) {
  int best = 0;
  double bestDistance = 1e30;
  for (int i = 0; i < 256; ++i) {
    const double dr = palette[i].r - red, dg = palette[i].g - green, db = palette[i].b - blue;
    const double distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

std::vector<uint8_t> encodePictureFile(const PicturePixels& pixels) {
  picture_file::Header h;
  // The length counts the pixels alone, without the header that precedes them.
  h.length = static_cast<unsigned>(pixels.size());
  const auto header = picture_file::writeHeader(h);
  std::vector<uint8_t> file(header.size() + pixels.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(pixels.begin(), pixels.end(),
            file.begin() + static_cast<std::ptrdiff_t>(header.size()));
  return file;
}

namespace {

// Colours are worked in the palette's 6-bit scale, as reals.
struct Colour {
  double r = 0, g = 0, b = 0;
};

// Goes from a at t = 0 to b at t = 1. t is not clamped, so callers limit it where it could leave
// that range.
Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scaled(Colour c, double k) {
  return {c.r * k, c.g * k, c.b * k};
}
Colour plus(Colour a, Colour b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
// Rises from 0 at e0 to 1 at e1, flat at both ends, and is constant outside. The two edges must
// differ, or the division has no meaning. smoothstep(0, 12, 3) has t = 0.25 and gives 0.0625 *
// 2.5, about 0.156.
double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A repeatable hash of integer coordinates to [0, 1).
double hash01(int x, int y, int seed) {
  // The sums and products wrap in unsigned arithmetic, which is well defined, and negative
  // coordinates convert to unsigned just as well.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Only 24 bits are kept and divided by 2 to the 24th, so the largest result is still below 1.
  return (h & 0xFFFFFF) / 16777216.0;
}

// Blends the hashes of the four surrounding lattice points, with weights that flatten at the
// points so that no creases show along the lattice lines.
double valueNoise(double x, double y, int seed) {
  // floor, unlike a plain cast, also rounds negative values down: -0.3 lies in cell -1 at fraction
  // 0.7. paintRock does pass negative coordinates.
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed);
  const double c = hash01(xi, yi + 1, seed), e = hash01(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (e - c) * sx) * sy;
}

// Adds five layers of ever finer and weaker noise. The amplitudes 0.5, 0.25 and so on sum to
// 0.96875, so the result stays below 1. A factor of 2.03 instead of 2 keeps the layers' lattices
// from lining up, and each layer has its own seed.
double fractalNoise(double x, double y, int seed) {
  double sum = 0, amplitude = 0.5, frequency = 1;
  for (int octave = 0; octave < 5; ++octave) {
    sum += amplitude * valueNoise(x * frequency, y * frequency, seed + octave * 17);
    amplitude *= 0.5;
    frequency *= 2.03;
  }
  return sum;
}

struct Segment {
  double ax, ay, bx, by;
};

// Projects the point on the line and limits the foot to the segment, so beyond an end the distance
// is to the end point; thick strokes drawn from it get round ends and joints. A segment of zero
// length counts as a point.
double distanceToSegment(const Segment& s, double px, double py) {
  const double vx = s.bx - s.ax, vy = s.by - s.ay;
  const double length2 = vx * vx + vy * vy;
  double t = length2 > 0 ? ((px - s.ax) * vx + (py - s.ay) * vy) / length2 : 0;
  t = clamp01(t);
  const double dx = s.ax + vx * t - px, dy = s.ay + vy * t - py;
  return std::sqrt(dx * dx + dy * dy);
}

// The big letters of the name, as centre lines in a box one unit high (y
// downward) and `width` units wide.
struct Glyph {
  double width;
  std::vector<std::vector<std::pair<double, double>>> strokes;
};

// Returns 25 points along an arc that is squarer than an ellipse: at 45 degrees the 2/3 power
// lifts 0.707 to about 0.794. The power is taken of the absolute value, since a negative base
// would give NaN, and copysign puts the sign back.
std::vector<std::pair<double, double>> superellipseArc(double cx, double cy, double a, double b,
                                                       double from, double to) {
  std::vector<std::pair<double, double>> points;
  constexpr int kSteps = 24;
  for (int k = 0; k <= kSteps; ++k) {
    const double angle = from + (to - from) * k / kSteps;
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = std::copysign(std::pow(std::fabs(c), 2.0 / 3.0), c);
    const double y = std::copysign(std::pow(std::fabs(s), 2.0 / 3.0), s);
    points.emplace_back(cx + a * x, cy + b * y);
  }
  return points;
}

// Catmull-Rom curve that passes through every knot; the end knots stand in for their own missing
// neighbours. A span adds 12 points and leaves its end to the next span, so the last knot is
// appended separately: 7 knots give 6 * 12 + 1 = 73 points. There must be at least one knot.
std::vector<std::pair<double, double>> spline(const std::vector<std::pair<double, double>>& knots) {
  std::vector<std::pair<double, double>> points;
  const size_t n = knots.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const auto& p0 = knots[i == 0 ? 0 : i - 1];
    const auto& p1 = knots[i];
    const auto& p2 = knots[i + 1];
    const auto& p3 = knots[i + 2 < n ? i + 2 : n - 1];
    for (int k = 0; k < 12; ++k) {
      const double t = k / 12.0, t2 = t * t, t3 = t2 * t;
      auto catmull = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (-a + 3 * b - 3 * c + d) * t3);
      };
      points.emplace_back(catmull(p0.first, p1.first, p2.first, p3.first),
                          catmull(p0.second, p1.second, p2.second, p3.second));
    }
  }
  points.push_back(knots.back());
  return points;
}

std::vector<Glyph> nameGlyphs() {
  constexpr double kPi = 3.14159265358979323846;
  const Glyph v{0.62, {{{0, 0}, {0.31, 1}, {0.62, 0}}}};
  const Glyph o{0.62, {superellipseArc(0.31, 0.5, 0.31, 0.5, 0, 2 * kPi)}};
  // The width is zero because only centre lines are measured; paintName adds the stroke's
  // thickness.
  const Glyph i{0.0, {{{0, 0}, {0, 1}}}};
  Glyph d{0.6, {{{0.25, 0}, {0, 0}, {0, 1}, {0.25, 1}}}};
  // The arc runs from (0.25, 0) through (0.6, 0.5) to (0.25, 1), so it meets both open ends of the
  // stroke above.
  d.strokes.push_back(superellipseArc(0.25, 0.5, 0.35, 0.5, -kPi / 2, kPi / 2));
  const Glyph s{0.58,
                {spline({{0.56, 0.13},
                         {0.29, 0},
                         {0.03, 0.24},
                         {0.29, 0.5},
                         {0.55, 0.76},
                         {0.29, 1},
                         {0.01, 0.87}})}};
  const Glyph k{0.58, {{{0, 0}, {0, 1}}, {{0.58, 0}, {0.03, 0.6}}, {{0.24, 0.37}, {0.6, 1}}}};
  const Glyph m{0.78, {{{0, 1}, {0, 0}, {0.39, 0.62}, {0.78, 0}, {0.78, 1}}}};
  const Glyph e{0.5, {{{0.5, 0}, {0, 0}, {0, 1}, {0.5, 1}}, {{0, 0.5}, {0.4, 0.5}}}};
  Glyph r{0.58, {{{0, 1}, {0, 0}, {0.3, 0}}, {{0.3, 0.52}, {0, 0.52}}, {{0.26, 0.52}, {0.6, 1}}}};
  r.strokes.push_back(superellipseArc(0.3, 0.26, 0.27, 0.26, -kPi / 2, kPi / 2));
  return {v, o, i, d, s, k, i, m, m, e, r};
}

// The scene before it is matched to the palette: a colour for each pixel, or
// a palette index fixed as it is.
struct Canvas {
  std::vector<Colour> colour = std::vector<Colour>(kPicturePixels);
  // -1 marks a pixel without a fixed index, whose colour is matched at the end.
  std::vector<int> fixed = std::vector<int>(kPicturePixels, -1);
  std::vector<bool> dithered = std::vector<bool>(kPicturePixels, true);

  static bool inside(int x, int y) {
    return x >= 0 && y >= 0 && x < kPictureWidth && y < kPictureHeight;
  }
  static size_t index(int x, int y) { return static_cast<size_t>(y) * kPictureWidth + x; }
  Colour at(int x, int y) const { return colour[index(x, y)]; }
  // Paint and fix cancel each other, so the last writer of a pixel decides it. Neither tests the
  // bounds: callers must keep x and y inside the picture.
  void paint(int x, int y, Colour c, bool dither = false) {
    colour[index(x, y)] = c;
    fixed[index(x, y)] = -1;
    dithered[index(x, y)] = dither;
  }
  void fix(int x, int y, int paletteIndex) {
    fixed[index(x, y)] = paletteIndex;
    // The colour is cleared to black, so something blended over a fixed pixel later starts from
    // black and not from the index's colour.
    colour[index(x, y)] = {};
  }
};

// A palette index for a heat from 0 (a faint red glow) to 1 (yellow): up the
// fire ramp (64..126) and on along the picture ramp from where the fire ramp's
// green ends (24..63).
int heatIndex(double heat) {
  // The two ramps form one scale of 103 steps: k from 0 to 62 gives 64 to 126, and k from 63 to
  // 102 gives 24 to 63. Heat 0.5 is step 51, index 115.
  const int k = static_cast<int>(std::lround(clamp01(heat) * 102));
  return k < 63 ? 64 + k : 24 + (k - 63);
}

// Distance of a pixel from the dark area kept for the credit line's flame.
double distanceFromFlameArea(double x, double y) {
  // The gap along each axis is zero between the two edges, so a pixel inside the area has distance
  // 0.
  const double dx = std::max({kFlameAreaLeft - x, 0.0, x - kFlameAreaRight});
  const double dy = std::max({kFlameAreaTop - y, 0.0, y - kFlameAreaBottom});
  return std::sqrt(dx * dx + dy * dy);
}

void paintSpace(Canvas& c) {
  const Colour deepBlue{0, 3, 18}, violet{15, 2, 20}, teal{0, 14, 18};
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double n = fractalNoise(x / 70.0, y / 55.0, 3);
      const double m = fractalNoise(x / 40.0 + 9.3, y / 30.0, 11);
      // A band of cloud running from the upper left down to the right.
      const double band = std::exp(-std::pow((y - 40 - x * 0.35) / 60.0, 2));
      double density = smoothstep(0.35, 0.8, n) * (0.35 + 0.9 * band);
      // The cloud is gone within 4 pixels of the flame area and back at full strength from 30, so
      // the black rectangle cut out at the end shows no edge.
      density *= smoothstep(4, 30, distanceFromFlameArea(x, y));
      Colour cloud = mix(deepBlue, violet, smoothstep(0.3, 0.7, m));
      cloud = mix(cloud, teal, smoothstep(0.6, 0.85, n) * 0.5);
      // Dithered, because a smooth gradient would otherwise break into visible steps when matched
      // to the palette.
      c.paint(x, y, scaled(cloud, density), true);
    }
  }
}

// Stars: most a dim blue-white point, a few bright and warm with a glint.
void paintStars(Canvas& c) {
  constexpr int kDimStars[] = {200, 224, 128, 152};
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // About 1.2 percent of the pixels pass this test. The brightness below uses another seed;
      // with the same one, every star would be below 0.012.
      if (hash01(x, y, 101) > 0.012 || distanceFromFlameArea(x, y) < 6) continue;
      const double brightness = hash01(x, y, 202);
      if (brightness < 0.8) {
        // Four equal ranges of 0.2 choose the entry: brightness 0.5 gives 2, hence 128.
        c.fix(x, y, kDimStars[static_cast<int>(brightness / 0.2)]);
        continue;
      }
      c.fix(x, y, heatIndex(0.6 + (brightness - 0.8) * 2));
      if (brightness > 0.93) {
        for (const auto& [gx, gy] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
          if (Canvas::inside(gx, gy)) c.fix(gx, gy, heatIndex(0.25));
        }
      }
    }
  }
}

// A planet whose upper limb rises into the bottom of the picture, with a thin
// glowing atmosphere.
void paintPlanet(Canvas& c) {
  // The centre lies far below the picture, so only a shallow cap shows: its highest point is at
  // row 600 - 412 = 188, in column 160. The loop starts at row 150, where the glow has faded to
  // almost nothing.
  const double cx = 160, cy = 600, radius = 412;
  for (int y = 150; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double depth = radius - std::sqrt(dx * dx + dy * dy);  // > 0 inside
      if (depth > 0) {
        // Dividing y by 4 but x by 35 stretches the noise sideways into bands.
        const double bands = fractalNoise(x / 35.0, y / 4.0 + dx * dx / 9000.0, 41);
        Colour ground = mix(Colour{4, 10, 20}, Colour{16, 26, 28}, bands);
        const double light = 0.6 + 0.4 * smoothstep(0, 12, depth) * (1 - std::fabs(dx) / 300);
        ground = scaled(ground, light * (0.6 + 0.4 * (1 - clamp01(dx / 250))));
        const double rim = std::exp(-depth / 1.5);
        c.paint(x, y, mix(ground, Colour{20, 28, 28}, rim * 0.9), true);
      } else {
        // depth is zero or negative here, so the glow is strongest at the limb and falls to about
        // a third over 3 pixels.
        const double glow = std::exp(depth / 3.0) * 0.9;
        c.paint(x, y, plus(c.at(x, y), scaled(Colour{4, 16, 28}, glow)), true);
      }
    }
  }
}

// A lumpy rock, lit from the upper left.
void paintRock(Canvas& c, double cx, double cy, double radius, int seed) {
  // The outline never reaches beyond 1.15 times the radius, so a box of 1.4 holds the whole rock.
  for (int y = static_cast<int>(cy - radius * 1.4); y <= cy + radius * 1.4; ++y) {
    for (int x = static_cast<int>(cx - radius * 1.4); x <= cx + radius * 1.4; ++x) {
      if (!Canvas::inside(x, y)) continue;
      const double dx = x - cx, dy = y - cy;
      const double angle = std::atan2(dy, dx);
      // The noise is sampled along a circle, not by the angle itself, so the outline closes
      // without a jump where atan2 goes from pi to -pi.
      const double edge = radius * (0.8 + 0.35 * valueNoise(std::cos(angle) * 1.6 + 5,
                                                            std::sin(angle) * 1.6, seed));
      if (std::sqrt(dx * dx + dy * dy) > edge) continue;
      const double lit = clamp01(0.55 - (dx + dy) / (2.2 * edge) +
                                 0.25 * (valueNoise(x / 2.5, y / 2.5, seed + 1) - 0.5));
      c.paint(x, y, mix(Colour{4, 3, 6}, Colour{28, 22, 19}, lit));
    }
  }
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. The
// first test passes only for edges whose ends lie on different sides of y, so yj - yi is never
// zero in the division.
bool insidePolygon(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const auto [xi, yi] = polygon[i];
    const auto [xj, yj] = polygon[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// A delta-winged ship seen from above, skimming to the left, its exhaust
// trailing to the right edge and its upper edges lit by the name's glow.
void paintShip(Canvas& c, double noseX, double noseY) {
  using Polygon = std::vector<std::pair<double, double>>;
  // Corners are relative to the nose, with x growing toward the tail, since the ship heads left.
  const Polygon wing = {{0, 0},  {40, -17}, {43, -16}, {35, -4},
                        {40, 0}, {35, 4},   {43, 16},  {40, 17}};
  const Polygon body = {{-2, 0}, {14, -3.2}, {44, -3}, {44, 3}, {14, 3.2}};
  constexpr double kTail = 44;

  // Exhaust of the two engines, behind the tail.
  for (int y = static_cast<int>(noseY) - 8; y <= noseY + 8; ++y) {
    for (int x = static_cast<int>(noseX + kTail); x < kPictureWidth; ++x) {
      const double behind = x + 0.5 - noseX - kTail, dy = std::fabs(y + 0.5 - noseY);
      const double spread = 1.0 + behind * 0.04;
      double heat = 0;
      for (double engine : {-1.8, 1.8}) {
        heat = std::max(heat, std::exp(-std::pow((dy - std::fabs(engine)) / spread, 2)));
      }
      heat *= std::exp(-behind / 45.0);
      // Fainter pixels leave the background alone. With the nose at column 176 the jets still have
      // a heat of about 0.11 at the right edge, exp(-99.5 / 45), and so reach it.
      if (heat > 0.08) c.fix(x, y, heatIndex(heat));
    }
  }

  for (int y = static_cast<int>(noseY) - 19; y <= noseY + 19; ++y) {
    for (int x = static_cast<int>(noseX) - 3; x <= noseX + kTail + 1; ++x) {
      if (!Canvas::inside(x, y)) continue;
      double wingCover = 0, bodyCover = 0;
      constexpr int kSub = 4;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          // Sixteen sample points in each pixel give its coverage in steps of 1/16. The body is
          // tested first, so a sample in both shapes counts once.
          const double px = x + (sx + 0.5) / kSub - noseX, py = y + (sy + 0.5) / kSub - noseY;
          if (insidePolygon(body, px, py)) {
            bodyCover += 1;
          } else if (insidePolygon(wing, px, py)) {
            wingCover += 1;
          }
        }
      }
      const double cover = (wingCover + bodyCover) / (kSub * kSub);
      if (cover == 0) continue;
      const double dx = x + 0.5 - noseX, dy = y + 0.5 - noseY;
      // Lit from above: the upper wing bright, the lower one in shade.
      Colour hull = dy < 0 ? mix(Colour{10, 10, 16}, Colour{22, 22, 28}, clamp01(-dy / 14))
                           : mix(Colour{8, 8, 16}, Colour{2, 2, 6}, clamp01(dy / 14));
      if (bodyCover >= wingCover)
        hull = mix(Colour{20, 20, 28}, Colour{8, 8, 16}, clamp01(dy / 3 + 0.5));
      if (dx > 9 && dx < 21 && std::fabs(dy + 0.4) < 1.6 - std::fabs(dx - 15) / 8) {
        hull = Colour{20, 28, 28};  // canopy
      }
      // Blending by coverage smooths the outline. This has to come before the glow below, because
      // paint removes a fixed index.
      c.paint(x, y, mix(c.at(x, y), hull, cover));
      // The leading edge of the upper wing and the engines glow.
      const double edgeDistance = std::fabs(dy + dx * 17 / 40.0) / std::sqrt(1 + 17 * 17 / 1600.0);
      if (dy < 0 && dx > 2 && dx < 40 && edgeDistance < 0.8) {
        c.fix(x, y, heatIndex(0.75 - 0.35 * dx / 40));
      }
      if (dx > kTail - 1.5 && std::fabs(std::fabs(dy) - 1.8) < 1.0) c.fix(x, y, heatIndex(1.0));
    }
  }
}

// The name in big slanted letters, red at the foot to yellow at the top, with
// a dark rim and shadow.
void paintName(Canvas& c) {
  const std::vector<Glyph> glyphs = nameGlyphs();
  const double height = 46, top = 26, thickness = 7.5, gap = 3.0, slant = 0.22;
  double unitsWide = 0;
  for (const Glyph& g : glyphs) unitsWide += g.width;
  // Parts of the width that do not scale: the stroke thickness once for each letter, the gaps
  // between letters and the lean of the slant. For 11 letters this is 82.5 + 30 + 10.12 = 122.62.
  const double inkExtras = glyphs.size() * thickness + (glyphs.size() - 1) * gap + slant * height;
  // Only the width is fitted. The letters span 5.64 units, so the scale is (308 - 122.62) / 5.64,
  // about 32.9, below the cap of 41.4, and the name comes out 308 pixels wide.
  const double xScale = std::min(height * 0.9, (308 - inkExtras) / unitsWide);
  const double totalWidth = unitsWide * xScale + inkExtras;
  double penX = (kPictureWidth - totalWidth) / 2 + thickness / 2;

  std::vector<Segment> segments;
  for (const Glyph& g : glyphs) {
    for (const auto& stroke : g.strokes) {
      for (size_t k = 0; k + 1 < stroke.size(); ++k) {
        // The slant moves the top of a letter 0.22 * 46, about 10 pixels, to the right and leaves
        // its foot in place.
        auto place = [&](std::pair<double, double> p) {
          return std::pair<double, double>{
              penX + p.first * xScale + (1 - p.second) * slant * height, top + p.second * height};
        };
        const auto a = place(stroke[k]), b = place(stroke[k + 1]);
        segments.push_back({a.first, a.second, b.first, b.second});
      }
    }
    penX += g.width * xScale + thickness + gap;
  }

  const double half = thickness / 2, rim = 1.6, shadowOffset = 3;
  // The rows reach past the letters by the stroke's half, the rim and, below, the shadow; a larger
  // value of one of these widens the range with it.
  const int y0 = static_cast<int>(top - half - rim - 1);
  const int y1 = static_cast<int>(top + height + half + rim + shadowOffset + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      double body = 0, edge = 0, shadow = 0;
      constexpr int kSub = 4;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const double px = x + (sx + 0.5) / kSub, py = y + (sy + 0.5) / kSub;
          // One distance to the centre lines serves both letter and rim. For the shadow the sample
          // is moved up and left, which is the same as moving the letters 3 pixels down and right.
          double nearest = 1e9, nearestShadow = 1e9;
          for (const Segment& s : segments) {
            nearest = std::min(nearest, distanceToSegment(s, px, py));
            nearestShadow =
                std::min(nearestShadow, distanceToSegment(s, px - shadowOffset, py - shadowOffset));
          }
          if (nearest <= half) body += 1;
          if (nearest <= half + rim) edge += 1;
          if (nearestShadow <= half + rim) shadow += 1;
        }
      }
      body /= kSub * kSub;
      edge /= kSub * kSub;
      shadow /= kSub * kSub;
      // Pixels out of reach are not repainted, so they keep their stars and their dithering.
      if (edge == 0 && shadow == 0) continue;
      // Layers go from the bottom up: the shadow darkens the scene, the rim covers the shadow and
      // the letter covers the rim.
      Colour out = scaled(c.at(x, y), 1 - 0.85 * shadow);
      out = mix(out, Colour{6, 0, 0}, edge);
      if (body > 0) {
        // Red at the foot of the letters to yellow at their top, on the ramp.
        const double t = clamp01((y + 0.5 - (top - half)) / (height + thickness));
        // Green falls from 63 at the top, which is yellow, to 3 at the foot, which is nearly pure
        // red.
        double green = 63 - 60 * std::pow(t, 0.85);
        if (std::fabs(t - 0.52) < 0.03) green = std::min(63.0, green + 22);  // a bright seam
        const Colour hot{63, green, 0};
        out = body >= 0.99 ? hot : mix(out, hot, body);
      }
      c.paint(x, y, out);
    }
  }
}

// Four-pointed glints on the letters.
void paintGlints(Canvas& c) {
  const std::pair<int, int> glints[] = {{48, 30}, {168, 29}, {262, 31}};
  for (const auto& [gx, gy] : glints) {
    for (int k = -6; k <= 6; ++k) {
      // The middle three pixels of each arm are the brightest yellow; from there the heat falls
      // from about 0.76 at 2 pixels to 0.19 at 6.
      const int index = std::abs(k) < 2 ? 63 : heatIndex(1.05 - std::abs(k) / 7.0);
      if (Canvas::inside(gx + k, gy)) c.fix(gx + k, gy, index);
      if (Canvas::inside(gx, gy + k)) c.fix(gx, gy + k, index);
    }
  }
}

}  // namespace

void drawTitleArt(PicturePixels& pixels) {
  const Palette palette = titlePalette();
  auto canvas = std::make_unique<Canvas>();
  Canvas& c = *canvas;
  paintSpace(c);
  paintStars(c);
  paintPlanet(c);
  paintRock(c, 36, 118, 9, 7);
  paintRock(c, 300, 96, 5, 19);
  paintRock(c, 14, 12, 4, 23);
  paintRock(c, 262, 146, 6, 31);
  paintShip(c, 176, 116);
  paintName(c);
  paintGlints(c);

  // Ordered dither thresholds, each of 0 to 15 once, spread so that neighbouring pixels get very
  // different values.
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const size_t at = Canvas::index(x, y);
      if (c.fixed[at] >= 0) {
        pixels[at] = static_cast<uint8_t>(c.fixed[at]);
        continue;
      }
      Colour col = c.colour[at];
      if (c.dithered[at]) {
        // The offset runs from -2.35 to about 2.34, nearly balanced around zero. All three
        // components get the same one, which changes the brightness and hardly the hue.
        const double offset = (kBayer[y & 3][x & 3] / 16.0 - 0.47) * 5.0;
        col = plus(col, Colour{offset, offset, offset});
      }
      // Added glow and dither can push a component outside the palette's scale, so it is brought
      // back before matching.
      pixels[at] = nearestEntry(palette, std::clamp(col.r, 0.0, 63.0), std::clamp(col.g, 0.0, 63.0),
                                std::clamp(col.b, 0.0, 63.0));
    }
  }
  // Clearing comes last and includes both edges, so whatever was painted here, the area ends up as
  // index 0.
  for (int y = kFlameAreaTop; y <= kFlameAreaBottom; ++y) {
    for (int x = kFlameAreaLeft; x <= kFlameAreaRight; ++x) pixels[y * kPictureWidth + x] = 0;
  }
}

}  // namespace vs
