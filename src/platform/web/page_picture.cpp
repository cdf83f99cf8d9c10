/*
 * Builds one frame for the page's canvas: the picture, the band when a run is watched, and a
 * notice image, handed over together in a single call. The canvas size is asked for on each call,
 * so the layout follows a resized canvas. The caller owns the pixel buffer and may pass the same
 * one again.
 */
#include "platform/web/page_picture.h"

#include "platform/shared/notice.h"
#include "platform/shared/screen_pixels.h"

// The page's side (web_platform.cpp defines them).
extern "C" {
int vs_page_canvas_width();
int vs_page_canvas_height();
void vs_page_present(const uint8_t* rgba, int width, int height, int x, int y, int w, int h,
                     int stageWidth, int stageHeight, const uint8_t* notice, int noticeWidth,
                     int noticeHeight, int noticeX, int noticeY);
}

namespace vs {

void presentOnPage(const DisplayState& display, const std::string& noticeText,
                   const std::optional<WatchStatus>& watched, std::vector<uint32_t>& picture) {
  const PictureSize size = pictureSize(display);
  if (size.width <= 0 || size.height <= 0) return;
  picture.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
  // 0xAARRGGBB words to the canvas's bytes R, G, B, A: the palette's
  // colours are turned, not every pixel (the band's are turned after it).
  const auto toCanvas = [](uint32_t& p) {
    // Swaps red and blue: 0xFF112233 becomes 0xFF332211, which little-endian memory holds as 11 22
    // 33 FF.
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  };
  PaletteColours colours = paletteColours(display);
  // With a band the colours keep their order for now, because the overlay draws in 0x00RRGGBB and
  // the whole picture is turned afterwards.
  if (!watched) {
    for (uint32_t& c : colours) toCanvas(c);
  }
  renderPictureRows(display, colours, 0, size.height, picture.data());
  if (watched) {
    drawWatchOverlay(picture.data(), size.width, size.height, *watched);
    // The band's pixels have a top byte of 0, so alpha is set again; otherwise they would be
    // transparent.
    for (uint32_t& p : picture) toCanvas(p), p |= 0xFF000000u;
  }
  const PictureLayout l = layoutPicture(vs_page_canvas_width(), vs_page_canvas_height(), size);
  // The notice is scaled and placed by the laid-out picture, not the canvas, so the layout comes
  // first.
  NoticeImage notice = renderNotice(noticeText, noticeScale(l.height));
  for (uint32_t& p : notice.pixels) toCanvas(p);
  const NoticePlace at = placeNotice(l.x, l.y, l.width, l.height, notice.width, notice.height);
  vs_page_present(reinterpret_cast<const uint8_t*>(picture.data()), size.width, size.height, l.x,
                  l.y, l.width, l.height, l.stageWidth, l.stageHeight,
                  reinterpret_cast<const uint8_t*>(notice.pixels.data()), notice.width,
                  notice.height, at.x, at.y);
}

}  // namespace vs
