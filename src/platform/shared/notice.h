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
// Draws `lines` (code page 437 bytes) left-aligned in one box at `scale`,
// with glyphs 16 pixels high, or 8 (of the 8x8 font) when `glyphHeight` is 8.
NoticeImage renderNoticeLines(const std::vector<std::string>& lines, int scale,
                              int glyphHeight = 16);

// The most characters a line of a box drawn at `scale` holds within
// `width` pixels (at least 1).
int noticeColumns(int width, int scale);
// `lines` (code page 437 bytes) in lines of at most `columns` characters: a
// longer line is cut at its joins (" \xFA ", the middle dot between the
// words about the keys), and a part still longer at its spaces; a word longer
// still stands alone.
std::vector<std::string> wrapNoticeLines(const std::vector<std::string>& lines, int columns);

// Where a notice of `width` x `height` goes over the picture's rectangle:
// centred across it, a little above its foot.
struct NoticePlace {
  int x = 0, y = 0;
};
NoticePlace placeNotice(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                        int height);

// Where the window's words about its keys go over the picture's rectangle:
// the one line of keys (or the closing screen's keys) at its foot, below
// where a notice goes; the keys of watching just above the overlay's band,
// `overlayHeight` pixels high at the foot; the whole list of keys in the
// middle.
enum class KeyHelpPlace { foot, aboveOverlay, middle };
NoticePlace placeKeyHelp(int pictureX, int pictureY, int pictureWidth, int pictureHeight, int width,
                         int height, KeyHelpPlace where, int overlayHeight = 0);

}  // namespace vs
