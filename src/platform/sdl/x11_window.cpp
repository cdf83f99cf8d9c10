#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>

namespace vs {

namespace {

// More events than this waiting in Xlib's queue is a flood: SDL looks
// through every one of them for each key released, so a flood costs the
// square of its length.
constexpr int kMostWaiting = 256;
// A bound on the work of one clearing, should the events never stop coming.
constexpr int kMostDroppedAtOnce = 1 << 20;

// The window watched, and whether an error named it. X error handlers are
// process-wide; there is one window.
std::atomic<unsigned long> watched{0};
std::atomic<bool> lostWindow{false};
XErrorHandler previousHandler = nullptr;
bool guarded = false;  // the handler stands under SDL's

int onError(Display* display, XErrorEvent* e) {
  const bool ours = watched != 0 && e->resourceid == watched;
  if (ours && (e->error_code == BadWindow || e->error_code == BadDrawable)) lostWindow = true;
  // Once the window is gone, requests still on their way about it fail:
  // none of that is worth ending the process for.
  if (ours || lostWindow) return 0;
  return previousHandler != nullptr ? previousHandler(display, e) : 0;
}

}  // namespace

void X11Window::guardErrors() {
  XErrorHandler before = XSetErrorHandler(&onError);
  if (before != &onError) previousHandler = before;
  guarded = true;
}

X11Window::X11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  sdlWindow_ = window;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  watched = window_;
  lostWindow = false;
  // Under SDL's own handler, which passes every error on to it, where it was
  // put before SDL started; else over SDL's.
  if (!guarded) {
    XErrorHandler before = XSetErrorHandler(&onError);
    if (before != &onError) previousHandler = before;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_SetEventFilter(&X11Window::filter, this);
}

X11Window::~X11Window() {
  if (display_ == nullptr) return;
  SDL_SetEventFilter(nullptr, nullptr);
  // The error handler stays: errors about the window may still come while
  // SDL tears it down; those already on their way are heard now.
  XSync(static_cast<Display*>(display_), False);
}

bool X11Window::lostBy(const SDL_Event& e) const {
  if (lostWindow) return true;
  if (display_ == nullptr || e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr ||
      e.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& xe = e.syswm.msg->msg.x11.event;
  return xe.type == DestroyNotify && xe.xdestroywindow.window == window_;
}

bool X11Window::lost() const {
  return lostWindow;
}

bool X11Window::takeDroppedKeys() {
  const bool was = dropped_;
  dropped_ = false;
  return was;
}

bool X11Window::coverScreenIfUnmanaged() {
  if (display_ == nullptr || lostWindow ||
      (SDL_GetWindowFlags(sdlWindow_) & SDL_WINDOW_FULLSCREEN) == 0)
    return false;
  auto* display = static_cast<Display*>(display_);
  // A window manager that announces itself takes care of it.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    if (status == Success && type == XA_WINDOW && count == 1) return false;
  }
  int width = 0, height = 0;
  SDL_GetWindowSize(sdlWindow_, &width, &height);
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window_, &a) == 0) return false;
  if (a.width == width && a.height == height) return false;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdlWindow_), &bounds) != 0) return false;
  XMoveResizeWindow(display, window_, bounds.x, bounds.y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XFlush(display);
  return true;
}

// Called as SDL turns each X event into its own, on the thread reading them,
// between its calls into Xlib. The system's own message about a key is of no
// use to anyone, and SDL's queue keeps every message it ever held.
int X11Window::filter(void* self, SDL_Event* e) {
  switch (e->type) {
    case SDL_SYSWMEVENT:
      static_cast<X11Window*>(self)->dropIfFlooded();
      if (e->syswm.msg != nullptr && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const int type = e->syswm.msg->msg.x11.event.type;
        if (type == KeyPress || type == KeyRelease) return 0;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      static_cast<X11Window*>(self)->dropIfFlooded();
      break;
    default:
      break;
  }
  return 1;
}

void X11Window::dropIfFlooded() {
  auto* display = static_cast<Display*>(display_);
  if (XEventsQueued(display, QueuedAlready) <= kMostWaiting) return;
  XEvent e;
  int n = 0;
  while (n < kMostDroppedAtOnce && XCheckMaskEvent(display, KeyPressMask | KeyReleaseMask, &e)) ++n;
  if (n > 0) dropped_ = true;
}

}  // namespace vs
