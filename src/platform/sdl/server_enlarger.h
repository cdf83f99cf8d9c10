// The picture enlarged by the X server. Where the window's picture fills its
// rectangle by whole factors (nearest neighbour only, as 640x480 in a window
// of 1280x960), the picture is kept at its own size in memory shared with
// the X server, and the server enlarges the runs that changed straight into
// the window: pixel for pixel what the scaler would have drawn, without the
// window-sized pixels the game would write and the server then read again.
// Needs the render extension (0.6, for transforms and filters) and shared
// memory pixmaps; a server without them, or a remote one, is left to SDL's
// put of the window's own pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/shared/changed_spans.h"
#include "platform/shared/picture.h"

namespace vs {

class ServerEnlarger {
 public:
  // Null unless `window` is on an X server that can enlarge for it.
  static std::unique_ptr<ServerEnlarger> open(SDL_Window* window);
  ~ServerEnlarger();
  ServerEnlarger(const ServerEnlarger&) = delete;
  ServerEnlarger& operator=(const ServerEnlarger&) = delete;

  // The render extension's picture of the window, drawn into.
  unsigned long windowPicture() const;

  // Whether a picture laid out as `layout` is enlarged by whole factors.
  static bool wholeFactors(PictureSize size, const PictureLayout& layout);

  // The window was drawn otherwise: the shared picture no longer holds what
  // it shows, and the next draw writes it whole (but sends only its changes).
  void forget() { whole_ = false; }
  // The window is gone, and with it what the server drew into it: nothing
  // of it is asked for again.
  void abandon();

  // Draws the runs `changes` of a picture of `size`, laid out as `layout`
  // (whole factors), into the window, and waits until the server has done
  // so. The pixels are palette indices and their colours, or colours
  // (0xAARRGGBB). False where the server could not make a picture of that
  // size (nothing is drawn then).
  bool draw(const uint8_t* indices, const PaletteColours& colours, PictureSize size,
            const PictureLayout& layout, const ChangedSpans& changes);
  bool draw(const uint32_t* picture, PictureSize size, const PictureLayout& layout,
            const ChangedSpans& changes);

 private:
  struct Server;  // what the X server holds for it
  explicit ServerEnlarger(std::unique_ptr<Server> server);
  bool prepare(PictureSize size, const PictureLayout& layout);
  template <class Colour>
  void send(const Colour& colourAt, const PictureLayout& layout, const ChangedSpans& changes);

  std::unique_ptr<Server> x_;
  uint32_t* pixels_ = nullptr;  // the shared picture's, a row of size_.width after another
  PictureSize size_{};
  int factorX_ = 0, factorY_ = 0;  // of the shared picture's transform
  bool whole_ = false;             // the shared picture holds what the window shows
};

}  // namespace vs
