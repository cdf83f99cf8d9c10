/*
 * Goes past SDL to the Xlib window underneath, using the display and window handles that SDL gives
 * out. Xlib's error handlers get no pointer to an object, so what they learn goes into file-wide
 * atomics which the methods read. The X11Window constructor sets these and then installs onError;
 * once an error marks the window lost, the size and placement calls do nothing. X11ErrorTrap swaps
 * in a counting handler and puts back the one it found, so nested traps must end in the reverse
 * order of their start.
 */
#include "platform/sdl/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace vs {

namespace {

// The window watched, and whether an error named it. X error handlers are
// process-wide; there is one window.
std::atomic<unsigned long> watched{0};
std::atomic<unsigned long> watchedPicture{0};  // the render extension's picture of it
// Raised in onError and cleared when an X11Window starts watching; a destruction that destroyedBy
// recognises does not raise it.
std::atomic<bool> lostWindow{false};
XErrorHandler previousHandler = nullptr;

int onError(Display* display, XErrorEvent* e) {
  // The server frees the window's picture with the window: requests drawing
  // into it fail after that, before the window's destruction is known.
  const bool ours = watched != 0 && (e->resourceid == watched ||
                                     (watchedPicture != 0 && e->resourceid == watchedPicture));
  // Other errors naming the window, such as BadMatch, are swallowed below without marking it lost:
  // they do not mean that it is gone.
  if (ours && (e->error_code == BadWindow || e->error_code == BadDrawable)) lostWindow = true;
  // Once the window is gone, requests still on their way about it (and its
  // drawables) fail: none of that is worth ending the process for.
  if (ours || lostWindow) return 0;
  return previousHandler != nullptr ? previousHandler(display, e) : 0;
}

// One count for the whole process, because the handler cannot tell which trap it serves; a trap on
// a display starts it again from zero.
std::atomic<int> trappedErrors{0};

int countError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}

}  // namespace

void* x11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to learn which layout of the struct the caller has, and refuses the
  // call when it is not filled in.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

X11ErrorTrap::X11ErrorTrap(SDL_Window* window)
    : X11ErrorTrap(static_cast<Display*>(x11DisplayOf(window))) {}

X11ErrorTrap::X11ErrorTrap(Display* display) {
  if (display == nullptr) return;
  XSync(display, False);  // errors of requests before are not this one's
  // Stays null when there is no display, which is how the destructor and caught() know that no
  // handler was swapped.
  display_ = display;
  trappedErrors = 0;
  before_ = reinterpret_cast<void*>(XSetErrorHandler(&countError));
}

X11ErrorTrap::~X11ErrorTrap() {
  if (display_ == nullptr) return;
  // Errors arrive later than the requests causing them. This round trip brings in the last ones
  // while countError is still installed; otherwise they would reach the restored handler.
  XSync(static_cast<Display*>(display_), False);
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(before_));
}

bool X11ErrorTrap::caught() {
  if (display_ == nullptr) return false;
  XSync(static_cast<Display*>(display_), False);
  return trappedErrors > 0;
}

struct X11Window::Handles {
  Display* display;
  Window window;
};

X11Window::X11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  x_ = new Handles{info.info.x11.display, info.info.x11.window};
  watched = x_->window;
  watchedPicture = 0;
  lostWindow = false;
  XErrorHandler before = XSetErrorHandler(&onError);
  // When an earlier X11Window left onError installed, keeping it as the previous handler would
  // make onError call itself without end.
  if (before != &onError) previousHandler = before;
  // SDL leaves these events off by default, and destroyedBy depends on them.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

X11Window::~X11Window() {
  if (x_ == nullptr) return;
  // The handler stays: errors about the window may still come while SDL
  // tears it down.
  delete x_;
}

void X11Window::watchPicture(unsigned long picture) {
  if (x_ != nullptr) watchedPicture = picture;
}

void X11Window::advertiseMinimumSize(int width, int height) {
  if (x_ == nullptr || lostWindow) return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  // XSetWMNormalHints replaces the whole property, so the present hints are read first to keep the
  // other fields. If there are none, the struct is still zeroed from its allocation and the
  // minimum size is all that gets set.
  XGetWMNormalHints(x_->display, x_->window, hints, &supplied);
  hints->flags |= PMinSize;
  hints->min_width = width;
  hints->min_height = height;
  XSetWMNormalHints(x_->display, x_->window, hints);
  XFree(hints);
  XFlush(x_->display);
}

std::optional<X11Window::Size> X11Window::realSize() const {
  if (x_ == nullptr || lostWindow) return std::nullopt;
  XWindowAttributes a{};
  // The window can vanish after the check above; the call then returns 0 and the caller gets no
  // size.
  if (XGetWindowAttributes(x_->display, x_->window, &a) == 0) return std::nullopt;
  return Size{a.width, a.height};
}

bool X11Window::managed() const {
  if (x_ == nullptr) return true;
  // True asks for the atom without creating it: if it does not exist, nobody can have set the
  // property, so no manager has announced itself.
  const Atom check = XInternAtom(x_->display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x_->display, DefaultRootWindow(x_->display), check, 0, 1,
                                        False, XA_WINDOW, &type, &format, &count, &after, &data);
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  // Xlib can allocate data even when the type or count is not the one wanted, so it is freed
  // whatever the answer.
  if (data != nullptr) XFree(data);
  return found;
}

void X11Window::place(int x, int y, int width, int height) {
  if (x_ == nullptr || lostWindow) return;
  // Both sizes must be positive: a negative one becomes huge in the cast, and the server refuses
  // zero.
  XMoveResizeWindow(x_->display, x_->window, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XFlush(x_->display);
}

bool X11Window::destroyedBy(const SDL_Event& e) const {
  if (x_ == nullptr || e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr ||
      e.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& xe = e.syswm.msg->msg.x11.event;
  return xe.type == DestroyNotify && xe.xdestroywindow.window == x_->window;
}

bool X11Window::lost() const {
  return lostWindow;
}

// Call it only when canSleep() holds, as x_ is used unchecked.
bool X11Window::sleepUntilEvent(std::chrono::steady_clock::time_point until) const {
  XFlush(x_->display);
  // Events that Xlib has already read no longer make the socket readable, so ppoll alone would
  // sleep while they wait.
  if (XEventsQueued(x_->display, QueuedAlready) > 0) return true;
  const auto left = std::max(until - std::chrono::steady_clock::now(),
                             std::chrono::steady_clock::duration::zero());
  // ppoll wants whole seconds and the remainder apart: 1.25 s left becomes 1 s and 250,000,000 ns.
  // A moment already past was raised to zero, which makes ppoll look once and return.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
  pollfd connection{ConnectionNumber(x_->display), POLLIN, 0};
  const int ready = ppoll(&connection, 1, &timeout, nullptr);
  if (ready >= 0 || errno == EINTR) return ready != 0;
  std::this_thread::sleep_until(until);  // never spin, whatever poll has against it
  return false;
}

}  // namespace vs
