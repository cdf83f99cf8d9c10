// The game's own title picture: drawn in code for the title's palette, and
// packed into the picture file the title loads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/display_state.h"

namespace vs {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kPicturePixels = kPictureWidth * kPictureHeight;

using Palette = std::array<Rgb6, 256>;
using PicturePixels = std::array<uint8_t, kPicturePixels>;  // colour indices, row by row

// The colours the title picture is seen in: the 256-colour mode's defaults,
// entries 1..63 the picture's red-to-yellow ramp and 64..126 the fire ramp.
Palette titlePalette();

// The entry of `palette` nearest to a colour of 6-bit components (reals in
// 0..63), by squared distance; the lowest such index on a tie.
uint8_t nearestEntry(const Palette& palette, double red, double green, double blue);

// Pixels the credit line and its flame take over: they stay dark (colour 0)
// in the title picture.
constexpr int kFlameAreaLeft = 74, kFlameAreaRight = 241;
constexpr int kFlameAreaTop = 150, kFlameAreaBottom = 178;

// The space scene with the game's name in big letters.
void drawTitleArt(PicturePixels& pixels);

// The picture file of `pixels` (machine/picture_format.h): the whole frame
// buffer from offset 0.
std::vector<uint8_t> encodePictureFile(const PicturePixels& pixels);

}  // namespace vs
