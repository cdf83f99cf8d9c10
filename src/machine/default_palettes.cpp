// The default palettes of the graphics modes, 6 bits a component.
#include <array>
#include <cstdint>

#include "machine/graphics.h"

namespace vs {

namespace {

constexpr std::array<Rgb6, 16> kSixteenColours{{
    {0, 0, 0},     // black
    {0, 0, 42},    // blue
    {0, 42, 0},    // green
    {0, 42, 42},   // cyan
    {42, 0, 0},    // red
    {42, 0, 42},   // magenta
    {42, 21, 0},   // brown
    {42, 42, 42},  // light grey
    {21, 21, 21},  // dark grey
    {21, 21, 63},  // light blue
    {21, 63, 21},  // light green
    {21, 63, 63},  // light cyan
    {63, 21, 21},  // light red
    {63, 21, 63},  // light magenta
    {63, 63, 21},  // yellow
    {63, 63, 63},  // white
}};

// Entries 16..31: the grey ramp from black to white.
constexpr std::array<uint8_t, 16> kGreyRamp{0,  5,  8,  11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};

// Entries 32..247: nine blocks of 24 hues, brightness high, medium, low, each
// with saturation high, medium, low. A block is described by the five
// component levels from its weakest to its strongest: the hue wheel runs
// blue, magenta, red, yellow, green, cyan and back to blue, one component
// sliding through the levels in each sixth of the wheel.
constexpr std::array<std::array<uint8_t, 5>, 9> kWheelLevels{{
    {0, 16, 31, 47, 63},   // bright, saturated
    {31, 39, 47, 55, 63},  // bright, medium
    {45, 49, 54, 58, 63},  // bright, pale
    {0, 7, 14, 21, 28},    // medium, saturated
    {14, 17, 21, 24, 28},  // medium, medium
    {20, 22, 24, 26, 28},  // medium, pale
    {0, 4, 8, 12, 16},     // dark, saturated
    {8, 10, 12, 14, 16},   // dark, medium
    {11, 12, 13, 15, 16},  // dark, pale
}};

constexpr Rgb6 wheelColour(const std::array<uint8_t, 5>& level, int hue) {
  const uint8_t lo = level[0];
  const uint8_t hi = level[4];
  const int step = hue % 4;  // 0..3 within the sixth
  switch (hue / 4) {
    case 0:  // blue to magenta: red rises
      return {level[step], lo, hi};
    case 1:  // magenta to red: blue falls
      return {hi, lo, level[4 - step]};
    case 2:  // red to yellow: green rises
      return {hi, level[step], lo};
    case 3:  // yellow to green: red falls
      return {level[4 - step], hi, lo};
    case 4:  // green to cyan: blue rises
      return {lo, hi, level[step]};
    default:  // cyan to blue: green falls
      return {lo, level[4 - step], hi};
  }
}

constexpr std::array<Rgb6, 256> buildPalette256() {
  std::array<Rgb6, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = kSixteenColours[i];
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]};
  int index = 32;
  for (const auto& level : kWheelLevels) {
    for (int hue = 0; hue < 24; ++hue) p[index++] = wheelColour(level, hue);
  }
  // 248..255 stay black.
  return p;
}

}  // namespace

const std::array<Rgb6, 16> kDefaultPalette16 = kSixteenColours;
const std::array<Rgb6, 256> kDefaultPalette256 = buildPalette256();

}  // namespace vs
