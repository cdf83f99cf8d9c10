// The picture enlarged by the X server. Where the window's picture fills its
// rectangle by a whole factor across (as 640x480 or 320x200 in a window of
// 1280x960), the picture is kept in memory shared with the X server, and the
// server enlarges the parts that changed straight into the window: pixel for
// pixel what the scaler would have drawn, without the window-sized pixels the
// game would write and the server then read again. With whole factors both
// ways the shared picture is the picture at its own size; with a whole factor
// across only, it is the scaler's rows (PictureScaler::drawRows), blended
// down on the processor and enlarged across by the server.
// Needs the render extension (0.6, for transforms and filters) and shared
// memory pixmaps; a server without them, or a remote one, is left to SDL's
// put of the window's own pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/shared/changed_spans.h"
#include "platform/shared/picture.h"
#include "platform/shared/picture_scaler.h"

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

  // Makes the memory shared with the server at least `bytes` large, now
  // rather than at the first draw that needs it: what it is (for its pages
  // to be taken ahead), or empty where the server refuses it.
  std::span<char> reserve(size_t bytes);

  // The window was drawn otherwise: the shared picture no longer holds what
  // it shows, and the next draw writes it whole (but sends only its changes).
  void forget() {
    finishDrawing();  // not over what SDL draws next
    whole_ = false;
  }
  // Waits until the server has drawn all that draws asked of it (and read
  // the shared picture for it). Where the next frame's draw asks, that was
  // long ago, and nothing is waited for.
  void finishDrawing();
  // The window is gone, and with it what the server drew into it: nothing
  // of it is asked for again.
  void abandon();

  // The picture as `scaler` lays it out in the window (of scaler.source()
  // size, by whole factors): draws the runs `changes` of the picture into
  // the window (the whole window, the black around the picture too, with
  // `everything`); the server draws it in its own time, before anything
  // writes into the shared picture again (finishDrawing). The pixels are
  // palette indices and their colours, or colours (0xAARRGGBB). False where
  // the server could not make a picture of that size (nothing is drawn
  // then).
  bool draw(const uint8_t* indices, const PaletteColours& colours, const PictureScaler& scaler,
            const ChangedSpans& changes, bool everything);
  bool draw(const uint32_t* picture, const PictureScaler& scaler, const ChangedSpans& changes,
            bool everything);

  // With a whole factor across only (scaler.factorAcross() > 0): the rows
  // for `scaler` to draw into (drawRows), or null where the server could
  // not make a picture of that size. `everything` comes back true where all
  // of them have to be drawn. sendRows then draws into the window what was
  // drawn into them (`drawn`, as drawRows gave it), as draw() does.
  uint32_t* rowsFor(const PictureScaler& scaler, bool& everything);
  void sendRows(const PictureScaler& scaler, const std::vector<PictureScaler::Band>& drawn,
                bool everything);

 private:
  struct Server;  // what the X server holds for it
  explicit ServerEnlarger(std::unique_ptr<Server> server);
  // Memory of `bytes` shared with the server, in place of any before.
  bool attach(size_t bytes);
  // The server refused what it was asked for: nothing is asked for again.
  void refuse();
  // The shared picture of `size`, enlarged by kx across and ky down.
  bool prepare(PictureSize size, int kx, int ky);
  // What draw() does, with the colours of the picture's pixels at (y, x).
  template <class Colour>
  bool send(const Colour& colourAt, const PictureScaler& scaler, const ChangedSpans& changes,
            bool everything);
  // Draws the shared picture into the window where the rectangles gathered
  // (Server::rectangles) say, or with `everything` into all of the
  // picture's place and black around it; then waits for the server.
  void compose(const PictureScaler& scaler, bool everything);

  std::unique_ptr<Server> x_;
  uint32_t* pixels_ = nullptr;  // the shared picture's, a row of size_.width after another
  PictureSize size_{};
  int factorX_ = 0, factorY_ = 0;  // of the shared picture's transform
  bool whole_ = false;             // the shared picture holds what the window shows
};

}  // namespace vs
