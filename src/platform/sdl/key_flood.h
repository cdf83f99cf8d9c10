// A keyboard, or something posing as one, can send tens of thousands of key
// events at once (a stuck key, a broken device). SDL's X11 code looks
// through every event waiting in Xlib's queue for each key released, so such
// a flood costs the square of its length: minutes of a frozen window, with
// hundreds of megabytes of queued events. Whenever more events wait than
// anyone could type between two frames, the key events among them are
// dropped (the game's own queue would drop all but fifteen of them anyway).
// Inert on any video driver but X11.
#pragma once

#include <SDL.h>

namespace vs {

class KeyFlood {
 public:
  // More events than this waiting in Xlib's queue is a flood.
  static constexpr int kMostWaiting = 256;

  // Watches the events SDL reads for `window` from now on (as SDL's event
  // filter).
  explicit KeyFlood(SDL_Window* window);
  ~KeyFlood();
  KeyFlood(const KeyFlood&) = delete;
  KeyFlood& operator=(const KeyFlood&) = delete;

  // Whether key events were dropped since the last call: the keys SDL
  // believes held may then never see their release.
  bool takeDropped();

 private:
  static int watch(void* self, SDL_Event* e);
  void dropIfFlooded();

  void* display_ = nullptr;  // Xlib's Display, while SDL reads X11 events
  bool dropped_ = false;
};

}  // namespace vs
