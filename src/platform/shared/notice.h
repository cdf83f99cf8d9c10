// A short line the window shows over the picture for a moment (or, while
// the game is paused, until it plays on): light text of the 8x16 VGA font in
// a dark box, enlarged by a whole factor to suit the picture's size. It is
// drawn over what the window shows, never into the game's screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vs {

struct NoticeImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major
};

// The enlargement of a notice over a picture shown `pictureHeight` pixels
// high: one glyph pixel per 480th of it, at least 1.
int noticeScale(int pictureHeight);

// Draws `text` (code page 437 bytes) at `scale`.
NoticeImage renderNotice(const std::string& text, int scale);

// Where a notice of `width` x `height` goes over the picture's rectangle:
// centred across it, a little above its foot.
struct NoticePlace {
  int x = 0, y = 0;
};
NoticePlace placeNotice(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                        int height);

}  // namespace vs
