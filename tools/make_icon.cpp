// vskim-icon OUT.png SIZE: the desktop icon, a SIZE x SIZE picture of the
// ship drawn by the game's own turtle from its outline text, enlarged by
// whole factors, on a transparent ground.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frame/context.h"
#include "frame/init_world.h"
#include "machine/graphics.h"
#include "machine/turtle.h"
#include "platform/headless/headless_platform.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vskim-icon OUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  // atoi returns 0 for text without a leading number, so such an argument is refused by this range
  // test as well.
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "vskim-icon: SIZE must be 16..1024\n");
    return 2;
  }

  // The ship as play shows it at heading 0, in the play palette.
  vs::HeadlessPlatform platform;
  auto ctx = std::make_unique<vs::Context>(platform);
  vs::DisplayState& d = ctx->display;
  vs::setScreenMode(d, 12);
  vs::initWorld(*ctx);
  vs::setPixel(d, 320, 240, 0);
  vs::drawTurnedShape(d, 0, ctx->world.shipShape);

  // The box starts inside out, so the first drawn pixel sets all four sides, and an x2 still at -1
  // after the scan means that no pixel was drawn.
  int x1 = d.width, y1 = d.height, x2 = -1, y2 = -1;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      if (d.row(y)[x] == 0) continue;
      x1 = std::min(x1, x), x2 = std::max(x2, x);
      y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
  }
  if (x2 < 0) {
    std::fprintf(stderr, "vskim-icon: the ship drew nothing\n");
    return 1;
  }
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // An eighth of the side is kept free: at size 256, a ship 20 pixels long gets 224 / 20 = 11 and
  // fills 220. The floor of 1 keeps the divisions below from dividing by zero; a ship larger than
  // the icon is then cropped evenly, as left or top turns negative.
  const int scale = std::max(1, (size - size / 8) / std::max(w, h));
  const int left = (size - w * scale) / 2, top = (size - h * scale) / 2;

  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The margin is tested before dividing, because integer division rounds toward zero: -1 / 11
      // is 0 and would smear the ship's first column into the margin.
      const int sx = x < left ? -1 : (x - left) / scale, sy = y < top ? -1 : (y - top) / scale;
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      const uint8_t index = d.row(y1 + sy)[x1 + sx];
      // Skipped pixels keep the zero fill of rgba, alpha included, which makes the ground
      // transparent.
      if (index == 0) continue;
      uint8_t* p = rgba.data() + (static_cast<size_t>(y) * size + x) * 4;
      p[0] = vs::widenComponent(d.palette[index].r);
      p[1] = vs::widenComponent(d.palette[index].g);
      p[2] = vs::widenComponent(d.palette[index].b);
      p[3] = 255;
    }
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "vskim-icon: cannot write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
