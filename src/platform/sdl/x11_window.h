// What SDL leaves out about the window on an X server: the minimum size in
// the hints the window manager reads, the size the window really has, and
// whether it still exists. Inert on any other video driver.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>

struct _XDisplay;  // Xlib's Display

namespace vs {

// The Xlib display `window` is on; null on any other video driver.
void* x11DisplayOf(SDL_Window* window);

// While one lives, errors the X server reports (about anything of the
// window's display) are counted instead of ending the process, as Xlib's own
// handler would after printing them. Inert on any other video driver.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(SDL_Window* window);
  // The same for a connection of its own to the X server.
  explicit X11ErrorTrap(_XDisplay* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
  // Whether the server refused any request since, once it has answered all
  // of them.
  bool caught();

 private:
  void* display_ = nullptr;
  void* before_ = nullptr;  // the handler it stands in for
};

class X11Window {
 public:
  struct Size {
    int width = 0, height = 0;
  };

  // Watches `window` from now on: an X error about it, or its destruction,
  // marks it lost instead of ending the process.
  explicit X11Window(SDL_Window* window);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Errors about `picture` (the render extension's picture of the window)
  // are the window's too.
  void watchPicture(unsigned long picture);

  // Puts the minimum size into the window's size hints (SDL's own call does
  // not reach them); called again after anything that rewrites the hints.
  void advertiseMinimumSize(int width, int height);
  // The size of the window on the X server, whatever SDL believes.
  std::optional<Size> realSize() const;
  // Whether a window manager runs (one that announces itself).
  bool managed() const;
  // Places and sizes the window directly, as only works without a manager.
  void place(int x, int y, int width, int height);

  // Looks at an event SDL passes on from the system: whether it reports the
  // window destroyed. Needs SDL_SYSWMEVENT enabled.
  bool destroyedBy(const SDL_Event& e) const;
  // Whether the X server reported the window gone.
  bool lost() const;

  // Whether sleepUntilEvent can be used: the window is on an X server.
  bool canSleep() const { return x_ != nullptr; }
  // Sleeps until an event comes from the X server (at once when one is in
  // Xlib's queue already), a signal arrives, or `until`. Whether an event
  // came (a signal counts as one). Requests still buffered are sent first.
  bool sleepUntilEvent(std::chrono::steady_clock::time_point until) const;

 private:
  struct Handles;
  Handles* x_ = nullptr;
};

}  // namespace vs
