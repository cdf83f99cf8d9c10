/*
 * Starts a private X server, learns its display number through a pipe, and drives windows on it in
 * two ways. Programs such as xdotool run as children with DISPLAY set, while pixel reads, the
 * cursor check and close requests use one Xlib connection, opened at first need and kept until the
 * session ends. Everything depends on the display number, which stays empty when the server did
 * not start.
 */
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace vs::testing {

std::vector<uint32_t> windowPixels(_XDisplay* display, unsigned long window, int width,
                                   int height) {
  XSync(display, False);
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Only the low 24 bits are kept, so 0xFF102030 becomes 0x00102030 and colours compare equal
    // whatever the top byte holds.
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
  }
  XDestroyImage(image);
  return pixels;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition comes before the clock, so it is tried at least once even with a zero timeout,
    // and once more after the sleep that crosses the deadline.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(step);
  }
}

XSession::XSession(const std::string& screen, const std::vector<std::string>& without) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // With -displayfd the server chooses a free number and writes it to the descriptor named here,
  // which the child must inherit under the same number. -noreset keeps the server from resetting
  // whenever its last client leaves, as happens between short xdotool calls.
  std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                "-screen",   "0",          screen,
                                "-nolisten", "tcp",        "-noreset"};
  for (const std::string& extension : without) {
    argv.push_back("-extension");
    argv.push_back(extension);
  }
  // This process closes its own write end once the server holds a copy; otherwise a server that
  // died early would leave the read waiting instead of giving end of file.
  server_.emplace(argv, folder_.path());
  ::close(fds[1]);
  // Xvfb writes the number once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The ten seconds are allowed for each byte, not for the whole number. Reading "7" and a newline
  // makes the display ":7".
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XSession::~XSession() {
  // The connection closes while the server still runs, since Xlib ends the whole process when it
  // finds its server gone. The window manager goes next, also a client, and the server last.
  if (x_ != nullptr) XCloseDisplay(x_);
  manager_.reset();
  if (server_) server_->stop(SIGTERM, std::chrono::seconds(10));
}

bool XSession::startWindowManager() {
  if (!onPath("openbox")) return false;
  manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, folder_.path(), env());
  return eventually(
      [&] {
        // Having started is not enough: the manager is ready once it has set this property on the
        // root window. Until then xprop prints no "window id".
        return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") !=
               std::string::npos;
      },
      std::chrono::seconds(10));
}

bool XSession::pointerHidden() {
  if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
  if (x_ == nullptr) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(x_);
  if (image == nullptr) return false;
  bool hidden = true;
  // The top byte of a cursor pixel is its alpha, so a single pixel such as 0xFF000000 makes the
  // pointer count as visible.
  for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i)
    hidden = hidden && (image->pixels[i] >> 24) == 0;
  XFree(image);
  return hidden;
}

Exit XSession::run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) const {
  return runChild(argv, folder_.path(), limit, env());
}

std::optional<std::string> XSession::gameWindow() const {
  const Exit e = run({"xdotool", "search", "--name", "^Voidskimmer$"});
  const size_t end = e.out.find('\n');
  // The search prints one window id a line and the first is taken: "4194305", a newline and
  // "4194310" give "4194305".
  if (!e.exited || e.status != 0 || e.out.empty() || end == 0) return std::nullopt;
  return e.out.substr(0, end);
}

std::optional<XSession::Geometry> XSession::geometry(const std::string& window) const {
  const Exit e = run({"xdotool", "getwindowgeometry", window});
  if (!e.exited || e.status != 0) return std::nullopt;
  Geometry g;
  const size_t p = e.out.find("Position: "), s = e.out.find("Geometry: ");
  if (p == std::string::npos || s == std::string::npos) return std::nullopt;
  // Both numbers must be read for a result: "Position: 10,20" gives x = 10 and y = 20, and a line
  // cut after the first number gives nullopt.
  if (std::sscanf(e.out.c_str() + p, "Position: %d,%d", &g.x, &g.y) != 2) return std::nullopt;
  if (std::sscanf(e.out.c_str() + s, "Geometry: %dx%d", &g.width, &g.height) != 2)
    return std::nullopt;
  return g;
}

bool XSession::key(const std::string& window, const std::string& keys) const {
  // The key command names no window, so the keys go to whichever has the focus; --sync waits for
  // the focus to arrive. The result reports the key command alone.
  run({"xdotool", "windowfocus", "--sync", window});
  const Exit e = run({"xdotool", "key", "--clearmodifiers", keys});
  return e.exited && e.status == 0;
}

std::vector<uint32_t> XSession::pixels(const std::string& window, int width, int height) {
  if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
  if (x_ == nullptr) return {};
  // The id is read as decimal, the form xdotool prints; text that does not start with a number
  // throws.
  return windowPixels(x_, std::stoul(window), width, height);
}

std::optional<RgbImage> XSession::screenshot(const std::string& path) const {
  // The png24: prefix asks for plain RGB, where import might otherwise choose a palette for a
  // picture of few colours.
  const Exit e = run({"import", "-window", "root", "png24:" + path});
  if (!e.exited || e.status != 0) return std::nullopt;
  return readPng(path);
}

bool XSession::requestClose(const std::string& window) {
  if (x_ == nullptr) x_ = XOpenDisplay(display_.c_str());
  if (x_ == nullptr) return false;
  const Window w = std::stoul(window);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  // In a WM_PROTOCOLS message of format 32, the first long names the protocol and the second holds
  // the time.
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x_, w, False, NoEventMask, &e) != 0;
  // No reply is awaited, so without the flush the event could stay in Xlib's buffer. True means
  // that it was sent, not that the window has closed.
  XFlush(x_);
  return sent;
}

}  // namespace vs::testing
