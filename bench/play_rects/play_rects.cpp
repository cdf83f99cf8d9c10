// The rectangles of the window a present changes in play, frame by frame:
// the start of play run on for FRAMES frames (fewer if play ends before), each frame's changes
// found as the window finds them and scaled as it scales them into WIDTH x HEIGHT (the picture laid
// out by the same rule). The bare window replays them, at the game's rate, as the floor of play's
// processor time in the window.
//
//   voidskimmer-play-rects WIDTH HEIGHT FRAMES > rects.txt
//
// One line a frame: "x y w h" for each rectangle, separated by spaces.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/game.h"
#include "machine/errors.h"
#include "platform/shared/changed_spans.h"
#include "platform/shared/picture_scaler.h"
#include "platform/shared/screen_pixels.h"
#include "platform/shared/shown_screen.h"
#include "support/start_of_play.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), frames = std::atoi(argv[3]);
  if (width <= 0 || height <= 0 || frames <= 0) return 2;
  vs::testing::StartOfPlay scene;
  int16_t shipPrevX = 0, shipPrevY = 0;
  vs::ShownScreen shown;
  vs::ChangedSpans changes;
  vs::PictureScaler scaler;
  std::vector<uint32_t> canvas(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<vs::PictureScaler::Band> bands;
  bool whole = true;
  for (int frame = 0; frame <= frames; ++frame) {
    const vs::DisplayState& d = scene.ctx.display;
    const vs::PictureSize size = vs::pictureSize(d);
    if (scaler.canvasWidth() != width || scaler.source().width != size.width ||
        scaler.source().height != size.height) {
      scaler.configure(width, height, size);
    }
    shown.changes(d, changes, whole);
    const bool everything = whole;
    const vs::PaletteColours colours = vs::paletteColours(d);
    bands.clear();
    scaler.draw(vs::PictureScaler::IndexedPicture{d.frameBuffer.data(), &colours}, changes,
                everything, canvas.data(), width, bands);
    shown.take(d, changes, whole);
    if (frame > 0) {  // the first is the whole window
      for (const vs::PictureScaler::Band& b : bands)
        std::printf("%d %d %d %d ", b.firstColumn, b.firstRow, b.endColumn - b.firstColumn,
                    b.endRow - b.firstRow);
      std::printf("\n");
    }
    try {
      vs::runFrame(scene.ctx, shipPrevX, shipPrevY);
    } catch (const vs::ProgramExit&) {
      break;  // play ended (the ship left alone among the rocks)
    }
  }
  return 0;
}
