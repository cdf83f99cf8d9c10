// What SDL does not tell or do about the window on an X server: that it was
// destroyed from outside (by another program, or the server itself), a
// flood of key events SDL would take minutes to get through, and a
// fullscreen window where no window manager makes it cover the screen. Built only
// where the X11 library is (VS_HAVE_X11); inert elsewhere, and on any video
// driver but X11.
#pragma once

#include <SDL.h>

namespace vs {

#if VS_HAVE_X11

class X11Window {
 public:
  // Watches `window` from now on: its destruction, or an X error about it,
  // marks it lost instead of ending the process (as Xlib's own handler
  // would); more key events waiting than anyone could type between two
  // frames (a stuck key, a broken device) are dropped, the game's own queue
  // would keep only fifteen of them anyway.
  explicit X11Window(SDL_Window* window);
  ~X11Window();
  // Before SDL starts: the window's error handler stands under SDL's from
  // the first to the last, so that an error about the window that SDL's own
  // requests meet as it ends (on a connection of its own) ends nothing.
  static void guardErrors();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Whether the event (one SDL passes on from the system) reports the window
  // destroyed, or the X server reported it gone.
  bool lostBy(const SDL_Event& e) const;
  bool lost() const;
  // Whether key events were dropped since the last call: the keys SDL
  // believes held may then never see their release.
  bool takeDroppedKeys();
  // After any change of the window's size: where no window manager made a
  // fullscreen window cover the screen (SDL lays the picture out for the
  // screen's size), makes it do so. Whether it did.
  bool coverScreenIfUnmanaged();

 private:
  static int filter(void* self, SDL_Event* e);
  void dropIfFlooded();

  SDL_Window* sdlWindow_ = nullptr;
  void* display_ = nullptr;  // Xlib's Display, while SDL reads X11 events
  unsigned long window_ = 0;
  bool dropped_ = false;
};

#else

class X11Window {
 public:
  explicit X11Window(SDL_Window*) {}
  static void guardErrors() {}
  bool lostBy(const SDL_Event&) const { return false; }
  bool lost() const { return false; }
  bool takeDroppedKeys() { return false; }
  bool coverScreenIfUnmanaged() { return false; }
};

#endif

}  // namespace vs
