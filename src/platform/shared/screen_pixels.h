// The screen as the player sees it: the indexed frame buffer (or the text
// grid) turned into true-colour pixels, and where that picture goes in a
// window of any size. Nothing here touches SDL.
#pragma once

#include <array>
#include <cstdint>

#include "machine/display_state.h"

namespace vs {

// Size in pixels of the picture of the current mode: 640x480 (mode 12),
// 320x200 (mode 13) or 640x400 (the 80x25 text grid in cells of 8x16).
struct PictureSize {
  int width = 0, height = 0;
};
PictureSize pictureSize(const DisplayState& d);

// The palette's 256 entries as the 0xAARRGGBB colours they show: made once
// for a picture, then looked up for each of its pixels.
using PaletteColours = std::array<uint32_t, 256>;
PaletteColours paletteColours(const DisplayState& d);

// Writes the picture of the current mode as 0xAARRGGBB pixels, row-major,
// pictureSize(d).width * height of them.
void renderPicture(const DisplayState& d, uint32_t* out);
// The same for the picture's rows [firstRow, endRow) only, into their place
// in `out` (which holds the whole picture), in the colours of `colours`.
void renderPictureRows(const DisplayState& d, const PaletteColours& colours, int firstRow,
                       int endRow, uint32_t* out);
// The same for the columns [first, end) of one row of a graphics mode.
void renderPictureSpan(const DisplayState& d, const PaletteColours& colours, int row, int first,
                       int end, uint32_t* out);

// Where the picture goes in an output of outWidth x outHeight pixels. The
// picture always shows at 4:3, centred, the rest black. Either it is drawn
// straight into `target` with nearest-neighbour scaling (stageWidth and
// stageHeight are 0), or it is first enlarged by the smallest whole factors
// that reach the target into a stage of stageWidth x stageHeight
// (nearest-neighbour), which is then drawn down into `target` with linear
// filtering: sharp pixels, blended only along their edges.
struct PictureLayout {
  int x = 0, y = 0, width = 0, height = 0;  // target rectangle
  int stageWidth = 0, stageHeight = 0;
};
PictureLayout layoutPicture(int outWidth, int outHeight, PictureSize source);

}  // namespace vs
