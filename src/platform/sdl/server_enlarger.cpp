#include "platform/sdl/server_enlarger.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <vector>

#include "platform/sdl/x11_window.h"

namespace vs {

struct ServerEnlarger::Server {
  // A connection of its own: what the server says of it (that it has drawn)
  // does not wake the game, which sleeps on SDL's.
  Display* display = nullptr;
  Window window = 0;
  Picture windowPicture = 0;
  // A window of the connection's own, never shown, whose property changes
  // (each draw ends with one) tell how far the server has come.
  Window marker = 0;
  Atom drawn = None;
  unsigned long unconfirmed = 0;  // the request number of the last draw's change, until known done
  bool refused = false;           // the server would not share the picture's memory
  XRenderPictFormat* format = nullptr;  // of the shared picture: 24 bits in 32, 0x00RRGGBB
  XShmSegmentInfo segment{};
  bool attached = false;
  size_t capacity = 0;  // bytes of the segment attached
  Pixmap pixmap = 0;
  Picture picture = 0;
  std::vector<XRectangle> rectangles;  // of the runs a draw sends

  void dropPicture() {
    if (picture != 0) XRenderFreePicture(display, picture);
    if (pixmap != 0) XFreePixmap(display, pixmap);
    picture = 0;
    pixmap = 0;
  }
  ~Server() {
    if (display != nullptr) XCloseDisplay(display);  // the server frees what was made on it
  }
  void dropSegment() {
    if (attached) {
      XShmDetach(display, &segment);
      XSync(display, False);  // the server lets go of the memory before it goes here
    }
    attached = false;
    if (segment.shmaddr != nullptr) shmdt(segment.shmaddr);
    segment = {};
    capacity = 0;
  }
};

namespace {

bool formatIsRgb(const XRenderPictFormat* f) {
  return f != nullptr && f->type == PictTypeDirect && f->direct.redMask == 0xFF &&
         f->direct.greenMask == 0xFF && f->direct.blueMask == 0xFF && f->direct.red == 16 &&
         f->direct.green == 8 && f->direct.blue == 0;
}

// Whether the server keeps pixmaps of depth 24 in 32 bits a pixel, rows
// padded to 32 bits: the layout of the shared picture's memory.
bool depth24In32Bits(Display* display) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == 24)
      found = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
  }
  if (formats != nullptr) XFree(formats);
  return found;
}

}  // namespace

bool ServerEnlarger::wholeFactors(PictureSize size, const PictureLayout& layout) {
  return size.width > 0 && size.height > 0 && layout.width > 0 && layout.height > 0 &&
         layout.stageWidth == 0 && layout.width % size.width == 0 &&
         layout.height % size.height == 0;
}

std::unique_ptr<ServerEnlarger> ServerEnlarger::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  // The window is there for other connections once SDL's requests are done.
  XSync(info.info.x11.display, False);
  auto x = std::make_unique<Server>();
  x->display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (x->display == nullptr) return nullptr;
  x->window = info.info.x11.window;
  int major = 0, minor = 0, event = 0, error = 0;
  Bool sharedPixmaps = False;
  if (!XRenderQueryExtension(x->display, &event, &error) ||
      !XRenderQueryVersion(x->display, &major, &minor) || (major == 0 && minor < 6) ||
      // Asked whether it is there first: asked for its version when it is
      // not, Xlib complains on the standard error.
      !XShmQueryExtension(x->display) ||
      !XShmQueryVersion(x->display, &major, &minor, &sharedPixmaps) || !sharedPixmaps ||
      XShmPixmapFormat(x->display) != ZPixmap || !depth24In32Bits(x->display)) {
    return nullptr;
  }
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x->display, x->window, &attributes)) return nullptr;
  x->format = XRenderFindStandardFormat(x->display, PictStandardRGB24);
  XRenderPictFormat* windowFormat = XRenderFindVisualFormat(x->display, attributes.visual);
  if (!formatIsRgb(x->format) || !formatIsRgb(windowFormat)) return nullptr;
  X11ErrorTrap errors(x->display);
  x->windowPicture = XRenderCreatePicture(x->display, x->window, windowFormat, 0, nullptr);
  if (errors.caught()) return nullptr;
  XSetWindowAttributes told{};
  told.event_mask = PropertyChangeMask;
  told.override_redirect = True;  // nothing for a window manager to look after
  x->marker = XCreateWindow(x->display, DefaultRootWindow(x->display), 0, 0, 1, 1, 0, 0, InputOnly,
                            nullptr, CWEventMask | CWOverrideRedirect, &told);
  x->drawn = XInternAtom(x->display, "VOIDSKIMMER_DRAWN", False);
  return std::unique_ptr<ServerEnlarger>(new ServerEnlarger(std::move(x)));
}

ServerEnlarger::ServerEnlarger(std::unique_ptr<Server> server) : x_(std::move(server)) {}

ServerEnlarger::~ServerEnlarger() {
  x_->dropPicture();
  x_->dropSegment();
}

void ServerEnlarger::abandon() {
  x_->windowPicture = 0;
}

unsigned long ServerEnlarger::windowPicture() const {
  return x_->windowPicture;
}

bool ServerEnlarger::attach(size_t bytes) {
  x_->dropPicture();
  x_->dropSegment();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* address = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    x_->refused = true;  // short of shared memory: not asked for again
    return false;
  }
  x_->segment.shmid = id;
  x_->segment.shmaddr = static_cast<char*>(address);
  // Writable: the server takes no pixmap on memory it may not write.
  x_->segment.readOnly = False;
  bool refused = false;
  {
    X11ErrorTrap errors(x_->display);
    x_->attached = XShmAttach(x_->display, &x_->segment) == True;
    refused = !x_->attached || errors.caught();
  }
  // Gone once both have let go of it.
  shmctl(id, IPC_RMID, nullptr);
  if (refused) {
    refuse();
    return false;
  }
  x_->capacity = bytes;
  return true;
}

void ServerEnlarger::refuse() {
  // Not tried again: SDL puts the window's pixels, as on a remote server.
  {
    X11ErrorTrap errors(x_->display);
    x_->dropPicture();
    x_->dropSegment();
    errors.caught();
  }
  x_->refused = true;
  pixels_ = nullptr;
  size_ = {};
}

std::span<char> ServerEnlarger::reserve(size_t bytes) {
  if (x_->refused || x_->windowPicture == 0 || (x_->capacity < bytes && !attach(bytes))) return {};
  return {x_->segment.shmaddr, x_->capacity};
}

bool ServerEnlarger::prepare(PictureSize size, int kx, int ky) {
  if (x_->windowPicture == 0 || x_->refused) return false;
  finishDrawing();
  if (x_->picture == 0 || size.width != size_.width || size.height != size_.height) {
    x_->dropPicture();
    pixels_ = nullptr;
    size_ = {};
    whole_ = false;
    const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(size.width) * size.height;
    if (x_->capacity < bytes && !attach(bytes)) return false;
    bool refused = false;
    {
      X11ErrorTrap errors(x_->display);
      x_->pixmap = XShmCreatePixmap(x_->display, x_->window, x_->segment.shmaddr, &x_->segment,
                                    static_cast<unsigned>(size.width),
                                    static_cast<unsigned>(size.height), 24);
      x_->picture = XRenderCreatePicture(x_->display, x_->pixmap, x_->format, 0, nullptr);
      XRenderSetPictureFilter(x_->display, x_->picture, const_cast<char*>(FilterNearest), nullptr,
                              0);
      refused = errors.caught();
    }
    if (refused) {
      refuse();
      return false;
    }
    pixels_ = reinterpret_cast<uint32_t*>(x_->segment.shmaddr);
    size_ = size;
    factorX_ = factorY_ = 0;
  }
  if (kx != factorX_ || ky != factorY_) {
    // Each window pixel (x, y) shows picture pixel (x / kx, y / ky): the
    // centre of a window pixel, (x + 0.5) / kx, lies in that picture pixel.
    XTransform t{};
    t.matrix[0][0] = XDoubleToFixed(1.0 / kx);
    t.matrix[1][1] = XDoubleToFixed(1.0 / ky);
    t.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(x_->display, x_->picture, &t);
    factorX_ = kx;
    factorY_ = ky;
  }
  return true;
}

template <class Colour>
bool ServerEnlarger::send(const Colour& colourAt, const PictureScaler& scaler,
                          const ChangedSpans& changes, bool everything) {
  const PictureSize size = scaler.source();
  const PictureLayout& layout = scaler.layout();
  if (!wholeFactors(size, layout) ||
      !prepare(size, layout.width / size.width, layout.height / size.height)) {
    return false;
  }
  const int width = size_.width;
  // Written whole, the picture needs its runs only as rectangles to send.
  const bool rewritten = !whole_ || everything;
  if (rewritten) {
    for (int y = 0; y < size_.height; ++y) {
      uint32_t* row = pixels_ + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) row[x] = colourAt(y, x);
    }
    whole_ = true;
  }
  std::vector<XRectangle>& rectangles = x_->rectangles;
  rectangles.clear();
  if (!everything) {
    const auto eachRun = [&](const auto& f) {
      const int rows = std::min(size_.height, changes.rows());
      for (int y = 0; y < rows; ++y) {
        uint32_t* row = pixels_ + static_cast<size_t>(y) * width;
        for (const Span s : changes.row(y)) {
          const int first = std::max(s.first, 0), end = std::min(s.end, width);
          if (end > first) f(y, row, first, end);
        }
      }
    };
    eachRun([&](int y, uint32_t* row, int first, int end) {
      rectangles.push_back({static_cast<short>(layout.x + first * factorX_),
                            static_cast<short>(layout.y + y * factorY_),
                            static_cast<unsigned short>((end - first) * factorX_),
                            static_cast<unsigned short>(factorY_)});
      // The server last read these lines, on another processor: asked for
      // all at once ahead of the writes, they come in together rather than
      // one after the other as the writes reach them (a fifth of the
      // writes' time in play).
      if (!rewritten) {
        for (int x = first & ~15; x < end; x += 16) __builtin_prefetch(row + x, 1);
      }
    });
    if (!rewritten) {
      eachRun([&](int y, uint32_t* row, int first, int end) {
        for (int x = first; x < end; ++x) row[x] = colourAt(y, x);
      });
    }
  }
  compose(scaler, everything);
  return true;
}

void ServerEnlarger::compose(const PictureScaler& scaler, bool everything) {
  const PictureLayout& layout = scaler.layout();
  std::vector<XRectangle>& rectangles = x_->rectangles;
  if (everything) {
    // The whole window: black around the picture's place, and all of it.
    XRenderPictureAttributes unclipped{};
    unclipped.clip_mask = None;
    XRenderChangePicture(x_->display, x_->windowPicture, CPClipMask, &unclipped);
    const int width = scaler.canvasWidth(), height = scaler.canvasHeight();
    const int bottom = layout.y + layout.height, right = layout.x + layout.width;
    rectangles.clear();
    const auto black = [&](int x, int y, int w, int h) {
      if (w > 0 && h > 0) {
        rectangles.push_back({static_cast<short>(x), static_cast<short>(y),
                              static_cast<unsigned short>(w), static_cast<unsigned short>(h)});
      }
    };
    black(0, 0, width, layout.y);
    black(0, bottom, width, height - bottom);
    black(0, layout.y, layout.x, layout.height);
    black(right, layout.y, width - right, layout.height);
    if (!rectangles.empty()) {
      const XRenderColor colour{0, 0, 0, 0xFFFF};
      XRenderFillRectangles(x_->display, PictOpSrc, x_->windowPicture, &colour, rectangles.data(),
                            static_cast<int>(rectangles.size()));
    }
  } else {
    if (rectangles.empty()) return;
    // One request for where to draw, one for the drawing: the server
    // enlarges only inside the runs.
    XRenderSetPictureClipRectangles(x_->display, x_->windowPicture, 0, 0, rectangles.data(),
                                    static_cast<int>(rectangles.size()));
  }
  XRenderComposite(x_->display, PictOpSrc, x_->picture, None, x_->windowPicture, 0, 0, 0, 0,
                   layout.x, layout.y, static_cast<unsigned>(layout.width),
                   static_cast<unsigned>(layout.height));
  // Until the server has read the shared picture, nothing may write into
  // it. Waiting here for the server to answer would wake the game a second
  // time each frame: the property change after the drawing answers with an
  // event nobody waits for, long in by the next write (finishDrawing).
  x_->unconfirmed = NextRequest(x_->display);
  XChangeProperty(x_->display, x_->marker, x_->drawn, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
  XFlush(x_->display);
}

void ServerEnlarger::finishDrawing() {
  if (x_->unconfirmed == 0) return;
  Display* display = x_->display;
  // Request numbers only grow (in 64 bits), compared across a wrap anyway.
  const auto done = [&] {
    return static_cast<long>(LastKnownRequestProcessed(display) - x_->unconfirmed) >= 0;
  };
  if (!done()) XEventsQueued(display, QueuedAfterReading);
  if (!done()) XSync(display, False);
  XEvent e;
  while (XQLength(display) > 0) XNextEvent(display, &e);  // only the changes' events come here
  x_->unconfirmed = 0;
}

bool ServerEnlarger::draw(const uint8_t* indices, const PaletteColours& colours,
                          const PictureScaler& scaler, const ChangedSpans& changes,
                          bool everything) {
  const auto width = static_cast<size_t>(scaler.source().width);
  return send([&](int y, int x) { return colours[indices[static_cast<size_t>(y) * width + x]]; },
              scaler, changes, everything);
}

bool ServerEnlarger::draw(const uint32_t* picture, const PictureScaler& scaler,
                          const ChangedSpans& changes, bool everything) {
  const auto width = static_cast<size_t>(scaler.source().width);
  return send([&](int y, int x) { return picture[static_cast<size_t>(y) * width + x]; }, scaler,
              changes, everything);
}

uint32_t* ServerEnlarger::rowsFor(const PictureScaler& scaler, bool& everything) {
  const int k = scaler.factorAcross();
  if (k <= 0 || !prepare({scaler.source().width, scaler.layout().height}, k, 1)) return nullptr;
  everything = everything || !whole_;
  return pixels_;
}

void ServerEnlarger::sendRows(const PictureScaler& scaler,
                              const std::vector<PictureScaler::Band>& drawn, bool everything) {
  whole_ = true;
  const PictureLayout& layout = scaler.layout();
  std::vector<XRectangle>& rectangles = x_->rectangles;
  rectangles.clear();
  for (const PictureScaler::Band& b : drawn) {
    rectangles.push_back({static_cast<short>(layout.x + b.firstColumn * factorX_),
                          static_cast<short>(layout.y + b.firstRow),
                          static_cast<unsigned short>((b.endColumn - b.firstColumn) * factorX_),
                          static_cast<unsigned short>(b.endRow - b.firstRow)});
  }
  compose(scaler, everything);
}

}  // namespace vs
