#include "platform/sdl/window_presenter.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/sdl/quiet_standard_error.h"
#include "platform/sdl/window_stop_signals.h"

namespace vs {

namespace {

constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;

// Has the system give `bytes` of fresh memory at `at` its pages now, a
// share at a time (so that the process's other changes to its memory, as
// a thread's stack, wait for one share at most, not for all of it). The
// pages are only made present, their contents untouched, so the first and
// the last may be shared with other memory (as where SDL has no shared
// memory with the X server and the pixels are an ordinary allocation).
void takePages(void* at, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr size_t kShare = 256 * 1024;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(at) / page * page;
  const size_t length = reinterpret_cast<uintptr_t>(at) + bytes - start;
  auto* const first = reinterpret_cast<char*>(start);
  for (size_t done = 0; done < length; done += kShare)
    madvise(first + done, std::min(kShare, length - done), MADV_POPULATE_WRITE);
#else
  (void)at;
  (void)bytes;
#endif
}

// The largest 4:3 size that fits the usable area of the desktop, at least
// the smallest size the window takes.
X11Window::Size initialSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {kBaseWidth, kBaseHeight};
  const int height = std::min(usable.h, usable.w * 3 / 4) / 3 * 3;
  if (height < WindowPresenter::kMinimumHeight)
    return {WindowPresenter::kMinimumWidth, WindowPresenter::kMinimumHeight};
  return {height / 3 * 4, height};
}

// Whether the renderer draws with a graphics card, and not with OpenGL
// rasterised on the processor.
bool rendersOnCard(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) return false;
  const std::string_view name = info.name;
  if (name.substr(0, 6) != "opengl") return true;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return true;
  const unsigned char* text = getString(0x1F01);  // GL_RENDERER
  if (text == nullptr) return true;
  const std::string_view gl = reinterpret_cast<const char*>(text);
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (gl.find(soft) != std::string_view::npos) return false;
  }
  return true;
}

// Whether a graphics card may be behind OpenGL: a render or card node of the
// kernel's graphics devices (or the control node of the one driver that keeps
// its own), and no request for OpenGL rasterised on the processor. Without
// one, asking for OpenGL would only load a rasteriser running on the
// processor (tens of megabytes, dozens of threads, fragile when memory is
// short) to draw what the processor path draws anyway.
bool mayHaveGraphicsCard() {
  if (const char* soft = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
      soft != nullptr && *soft != '\0' && std::string_view(soft) != "0") {
    return false;
  }
  if (const char* gallium = SDL_getenv("GALLIUM_DRIVER"); gallium != nullptr) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "swr"}) {
      if (soft == gallium) return false;
    }
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") || name.starts_with("card")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", error);
}

// Whether a window at `place` would show on some display.
bool onADisplay(const WindowPlace& place) {
  if (place.width < WindowPresenter::kMinimumWidth ||
      place.height < WindowPresenter::kMinimumHeight)
    return false;
  const SDL_Rect r{place.x, place.y, place.width, place.height};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{}, overlap{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&r, &bounds, &overlap) &&
        overlap.w >= 64 && overlap.h >= 64) {
      return true;
    }
  }
  return false;
}

// While one lives, a crash (of the graphics driver making its context: it
// does so when the address space runs short) ends the game with one line on
// standard error (the file `stderrFile`) and status 1 instead; so does the
// driver not answering within kDriverAnswers (short of address space for
// its threads, it can wait for ever for one that never started).
class DriverCrashesEndTheGame {
 public:
  static constexpr unsigned kDriverAnswers = 10;  // seconds

  explicit DriverCrashesEndTheGame(int stderrFile) {
    lineFile = stderrFile >= 0 ? stderrFile : STDERR_FILENO;
    struct sigaction ours {};
    ours.sa_handler = &onCrash;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &ours, &before_[i]);
    struct sigaction late {};
    late.sa_handler = &onNoAnswer;
    sigemptyset(&late.sa_mask);
    sigaction(SIGALRM, &late, &beforeAlarm_);
    alarm(kDriverAnswers);
  }
  ~DriverCrashesEndTheGame() {
    alarm(0);
    sigaction(SIGALRM, &beforeAlarm_, nullptr);
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &before_[i], nullptr);
  }
  DriverCrashesEndTheGame(const DriverCrashesEndTheGame&) = delete;
  DriverCrashesEndTheGame& operator=(const DriverCrashesEndTheGame&) = delete;

 private:
  // The C library aborts on the heap corruption a failed allocation in the
  // driver leaves.
  static constexpr int kCount = 5;
  static constexpr int kSignals[kCount] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  static inline volatile sig_atomic_t lineFile = STDERR_FILENO;
  static void onCrash(int) {
    static const char kLine[] =
        "voidskimmer: cannot draw the window with the graphics card: its driver crashed\n";
    [[maybe_unused]] const ssize_t written = write(lineFile, kLine, sizeof kLine - 1);
    _exit(1);
  }
  static void onNoAnswer(int) {
    static const char kLine[] =
        "voidskimmer: cannot draw the window with the graphics card: its driver did not answer\n";
    [[maybe_unused]] const ssize_t written = write(lineFile, kLine, sizeof kLine - 1);
    _exit(1);
  }
  struct sigaction before_[kCount];
  struct sigaction beforeAlarm_ {};
};

}  // namespace

std::optional<Drawing> drawingNamed(std::string_view name) {
  if (name == "gpu") return Drawing::renderer;
  if (name == "software") return Drawing::processor;
  return std::nullopt;
}

std::unique_ptr<WindowPresenter> WindowPresenter::open(std::string& failure, Drawing drawing,
                                                       const std::optional<WindowPlace>& place) {
  if (drawing == Drawing::automatic && !mayHaveGraphicsCard()) drawing = Drawing::processor;
  // Without this SDL would look for OpenGL again to back the window's pixels.
  if (drawing == Drawing::processor) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  std::unique_ptr<WindowPresenter> p(new WindowPresenter());
  const X11Window::Size size = initialSize();
  WindowPlace at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height};
  if (place && onADisplay(*place)) at = *place;
  p->window_ = SDL_CreateWindow("Voidskimmer", at.x, at.y, at.width, at.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (p->window_ == nullptr) {
    failure = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(p->window_, kMinimumWidth, kMinimumHeight);
  if (drawing == Drawing::processor || !p->openRenderer(drawing == Drawing::renderer)) {
    if (drawing == Drawing::renderer) {
      failure = std::string("cannot draw the window with the graphics card: ") + SDL_GetError();
      return nullptr;
    }
    // The window's own pixels, not a texture of some renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(p->window_);
    if (surface == nullptr) {
      failure = std::string("cannot draw the window on the processor: ") + SDL_GetError();
      return nullptr;
    }
    // The first present draws all of what the window shows into fresh
    // shared memory, whose pages it would fault in one by one: the memory
    // the X server enlarges from where it can (as large as the largest
    // screen at its own size, which also holds the rows of the title's
    // 320x200 at 1280x960; 300 pages, about 2 ms here), the window's own
    // pixels otherwise (1,200 pages at 1280x960). Taken all at once on a
    // thread of their own, they are there while the sound and the game
    // start. Without a thread (short of memory), the present takes them.
    p->enlarger_ = ServerEnlarger::open(p->window_);
    std::span<char> fresh{static_cast<char*>(surface->pixels),
                          static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h)};
    if (p->enlarger_) {
      const std::span<char> shared =
          p->enlarger_->reserve(sizeof(uint32_t) * static_cast<size_t>(kMaxWidth) * kMaxHeight);
      if (!shared.empty()) fresh = shared;
    }
    try {
      const StopSignalsElsewhere notOnThisThread;
      p->takingPages_ = std::thread(takePages, fresh.data(), fresh.size());
    } catch (const std::system_error&) {
    }
  }
  // Only now: SDL makes the window anew for OpenGL.
  p->x11_ = std::make_unique<X11Window>(p->window_);
  p->x11_->advertiseMinimumSize(kMinimumWidth, kMinimumHeight);
  if (p->enlarger_) p->x11_->watchPicture(p->enlarger_->windowPicture());
  return p;
}

bool WindowPresenter::openRenderer(bool forced) {
  // The OpenGL loader prints its own complaints; the cause reaches the
  // player as one line. An X error (the server refusing the context, as
  // when memory runs short) fails the renderer rather than the process. The
  // driver's first picture is guarded too: short of memory, the driver can
  // make its context and then crash or hang drawing with it.
  const QuietStandardError quiet;
  const DriverCrashesEndTheGame guard(quiet.saved());
  {
    X11ErrorTrap errors(window_);
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (errors.caught()) {
      if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      SDL_SetError("the X server refused its OpenGL context");
    }
  }
  if (renderer_ == nullptr) return false;
  if (!forced && !rendersOnCard(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

WindowPresenter::~WindowPresenter() {
  if (takingPages_.joinable()) takingPages_.join();
  enlarger_.reset();  // its picture of the window, before the window
  dropTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void WindowPresenter::fitToScreenIfUnmanaged() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0 || x11_->managed()) return;
  // No window manager takes the window to the whole screen: SDL lays the
  // picture out for the screen's size, so the window is made that size.
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const std::optional<X11Window::Size> real = x11_->realSize();
  if (!real || (real->width == width && real->height == height)) return;
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
  x11_->place(bounds.x, bounds.y, width, height);
  stale_ = true;
}

void WindowPresenter::setNotice(const std::string& text) {
  if (text == notice_) return;
  notice_ = text;
  noticeScale_ = 0;
  if (noticeTexture_ != nullptr) SDL_DestroyTexture(noticeTexture_);
  noticeTexture_ = nullptr;
  stale_ = true;
}

const NoticeImage& WindowPresenter::noticeFor(const PictureLayout& layout) {
  const int scale = noticeScale(layout.height);
  if (scale != noticeScale_) {
    noticeImage_ = renderNotice(notice_, scale);
    noticeScale_ = scale;
    if (noticeTexture_ != nullptr) SDL_DestroyTexture(noticeTexture_);
    noticeTexture_ = nullptr;
  }
  return noticeImage_;
}

void WindowPresenter::drawNoticeOnCanvas(const PictureLayout& layout, uint32_t* canvas, int pitch,
                                         int width, int height) {
  if (notice_.empty()) return;
  const NoticeImage& n = noticeFor(layout);
  const NoticePlace at =
      placeNotice(layout.x, layout.y, layout.width, layout.height, n.width, n.height);
  const int first = std::max(at.x, 0), end = std::min(at.x + n.width, width);
  if (end <= first) return;
  const int top = std::max(at.y, 0), bottom = std::min(at.y + n.height, height);
  for (int y = top; y < bottom; ++y) {
    std::memcpy(canvas + static_cast<size_t>(y) * pitch + first,
                n.pixels.data() + static_cast<size_t>(y - at.y) * n.width + (first - at.x),
                sizeof(uint32_t) * static_cast<size_t>(end - first));
  }
  if (bottom > top) bands_.push_back({top, bottom, first, end});
}

PictureLayout WindowPresenter::layoutNow(PictureSize size) const {
  int width = 0, height = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }
  return layoutPicture(width, height, size);
}

void WindowPresenter::dropTextures() {
  if (noticeTexture_ != nullptr) SDL_DestroyTexture(noticeTexture_);
  noticeTexture_ = nullptr;
  noticeScale_ = 0;
  if (stage_ != nullptr) SDL_DestroyTexture(stage_);
  if (pictureTexture_ != nullptr) SDL_DestroyTexture(pictureTexture_);
  stage_ = pictureTexture_ = nullptr;
  textureSize_ = {};
  stageWidth_ = stageHeight_ = 0;
  stale_ = true;
}

void WindowPresenter::setOverlay(const std::optional<WatchStatus>& status) {
  overlay_ = status;
}

bool WindowPresenter::stale() const {
  return stale_ || overlay_.has_value() != overlayShown_ ||
         (overlay_ && watchStatusText(*overlay_) != overlayText_);
}

bool WindowPresenter::findChanges(const DisplayState& d) {
  const bool changed = shown_.changes(d, changes_, everything_);
  found_ = true;
  return changed || stale();
}

void WindowPresenter::renderChanges(const DisplayState& d, PictureSize size) {
  if (!found_) findChanges(d);
  // On the processor, the frame buffer is drawn into the window through the
  // palette's colours at once; the picture is made only where something
  // else needs it: the renderer, the text screen, the overlay over it.
  const bool fromPicture = renderer_ != nullptr || d.mode == 0 || overlay_ || overlayShown_;
  if ((stale_ || (fromPicture && !pictureWhole_)) && !everything_) {
    everything_ = true;
    changes_.whole(size.height, size.width);
  }
  colours_ = paletteColours(d);
  drawsFromPicture_ = fromPicture;
  pictureWhole_ = fromPicture;
  if (fromPicture) {
    picture_.resize(static_cast<size_t>(size.height) * static_cast<size_t>(size.width));
    if (everything_) {
      renderPictureRows(d, colours_, 0, size.height, picture_.data());
    } else if (d.mode == 0) {
      for (int y = 0; y < size.height; ++y) {
        if (changes_.changed(y)) renderPictureRows(d, colours_, y, y + 1, picture_.data());
      }
    } else {
      for (int y = 0; y < size.height; ++y) {
        for (const Span s : changes_.row(y))
          renderPictureSpan(d, colours_, y, s.first, s.end, picture_.data());
      }
    }
  }
  shown_.take(d, changes_, everything_);
  stale_ = false;
  found_ = false;
}

void WindowPresenter::present(const DisplayState& d) {
  const PictureSize size = pictureSize(d);
  if (size.width <= 0 || size.height <= 0) return;
  renderChanges(d, size);
  // The overlay goes over the picture for this present only: the rows under
  // it are put back after, so that the picture stays the screen's.
  const int rows = watchOverlayRows(size.height);
  const int top = size.height - rows;
  const auto band = static_cast<size_t>(rows) * static_cast<size_t>(size.width);
  uint32_t* bandStart = nullptr;
  if (overlay_ || overlayShown_) {
    for (int y = top; y < size.height; ++y) changes_.setWhole(y, size.width);
  }
  if (overlay_) {
    bandStart = picture_.data() + static_cast<size_t>(top) * size.width;
    underOverlay_.assign(bandStart, bandStart + band);
    drawWatchOverlay(picture_.data(), size.width, size.height, *overlay_);
    overlayText_ = watchStatusText(*overlay_);
  }
  overlayShown_ = overlay_.has_value();
  if (renderer_ != nullptr) {
    presentWithRenderer(size);
  } else {
    presentOnProcessor(d, size);
  }
  if (bandStart != nullptr) std::copy(underOverlay_.begin(), underOverlay_.end(), bandStart);
}

bool WindowPresenter::prepareTextures(PictureSize size, const PictureLayout& layout) {
  if (pictureTexture_ == nullptr || size.width != textureSize_.width ||
      size.height != textureSize_.height) {
    if (pictureTexture_ != nullptr) SDL_DestroyTexture(pictureTexture_);
    pictureTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
    if (pictureTexture_ == nullptr) return false;
    SDL_SetTextureScaleMode(pictureTexture_, SDL_ScaleModeNearest);
    textureSize_ = size;
  }
  const bool wantStage = targetsSupported_ && layout.stageWidth > 0;
  if (!wantStage || layout.stageWidth != stageWidth_ || layout.stageHeight != stageHeight_) {
    if (stage_ != nullptr) SDL_DestroyTexture(stage_);
    stage_ = nullptr;
    stageWidth_ = stageHeight_ = 0;
  }
  if (wantStage && stage_ == nullptr) {
    stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                               layout.stageWidth, layout.stageHeight);
    if (stage_ != nullptr) {
      SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
      stageWidth_ = layout.stageWidth;
      stageHeight_ = layout.stageHeight;
    }
  }
  return true;
}

void WindowPresenter::presentWithRenderer(PictureSize size) {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const PictureLayout layout = layoutPicture(outWidth, outHeight, size);
  if (!prepareTextures(size, layout)) return;
  SDL_UpdateTexture(pictureTexture_, nullptr, picture_.data(),
                    size.width * static_cast<int>(sizeof(uint32_t)));

  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
  if (stage_ != nullptr && SDL_SetRenderTarget(renderer_, stage_) == 0) {
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, stage_, nullptr, &target);
  } else {
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, &target);
  }
  if (!notice_.empty()) {
    const NoticeImage& n = noticeFor(layout);
    if (noticeTexture_ == nullptr && n.width > 0) {
      noticeTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, n.width, n.height);
      if (noticeTexture_ != nullptr) {
        SDL_UpdateTexture(noticeTexture_, nullptr, n.pixels.data(),
                          n.width * static_cast<int>(sizeof(uint32_t)));
      }
    }
    if (noticeTexture_ != nullptr) {
      const NoticePlace at =
          placeNotice(layout.x, layout.y, layout.width, layout.height, n.width, n.height);
      const SDL_Rect place{at.x, at.y, n.width, n.height};
      SDL_RenderCopy(renderer_, noticeTexture_, nullptr, &place);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowPresenter::presentOnProcessor(const DisplayState& d, PictureSize size) {
  // Before the memory whose pages it takes may go: SDL making the window's
  // pixels anew for another size, or a larger picture shared with the server.
  if (takingPages_.joinable()) takingPages_.join();
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  bool everything = everything_;
  if (scaler_.canvasWidth() != width || scaler_.canvasHeight() != height ||
      scaler_.source().width != size.width || scaler_.source().height != size.height) {
    scaler_.configure(width, height, size);
    everything = true;
  }
  // Enlarged by the X server where it can: the window's own pixels are left
  // as they are, and drawn whole when next used.
  enlargedOnServer_ =
      enlarger_ != nullptr && serverMayEnlarge_ && notice_.empty() && drawOnServer(d, everything);
  if (enlargedOnServer_) {
    canvasBehind_ = true;
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const bool direct =
      surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0x00FF0000u &&
      surface->format->Gmask == 0x0000FF00u && surface->format->Bmask == 0x000000FFu;
  if (scaler_.canvasWidth() != surface->w || scaler_.canvasHeight() != surface->h) {
    scaler_.configure(surface->w, surface->h, size);
    everything = true;
  }
  if (canvasBehind_) everything = true;
  canvasBehind_ = false;
  if (enlarger_) enlarger_->forget();
  SDL_Surface* canvas = surface;
  SDL_Surface* converted = nullptr;
  if (!direct) {
    converted =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (converted == nullptr) return;
    canvas = converted;
    everything = true;
  }
  bands_.clear();
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  auto* const pixels = static_cast<uint32_t*>(canvas->pixels);
  if (drawsFromPicture_) {
    scaler_.draw(picture_.data(), changes_, everything, pixels, canvas->pitch / 4, bands_);
  } else {
    scaler_.draw(PictureScaler::IndexedPicture{d.frameBuffer.data(), &colours_}, changes_,
                 everything, pixels, canvas->pitch / 4, bands_);
  }
  drawNoticeOnCanvas(scaler_.layout(), static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4,
                     canvas->w, canvas->h);
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (converted != nullptr) {
    SDL_BlitSurface(converted, nullptr, surface, nullptr);
    SDL_FreeSurface(converted);
  }
  if (bands_.empty()) return;
  rects_.clear();
  for (const PictureScaler::Band& b : bands_)
    rects_.push_back(
        {b.firstColumn, b.firstRow, b.endColumn - b.firstColumn, b.endRow - b.firstRow});
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

bool WindowPresenter::drawOnServer(const DisplayState& d, bool everything) {
  if (ServerEnlarger::wholeFactors(scaler_.source(), scaler_.layout())) {
    return drawsFromPicture_
               ? enlarger_->draw(picture_.data(), scaler_, changes_, everything)
               : enlarger_->draw(d.frameBuffer.data(), colours_, scaler_, changes_, everything);
  }
  uint32_t* rows = scaler_.factorAcross() > 0 ? enlarger_->rowsFor(scaler_, everything) : nullptr;
  if (rows == nullptr) return false;
  bands_.clear();
  if (drawsFromPicture_) {
    scaler_.drawRows(picture_.data(), changes_, everything, rows, bands_);
  } else {
    scaler_.drawRows(PictureScaler::IndexedPicture{d.frameBuffer.data(), &colours_}, changes_,
                     everything, rows, bands_);
  }
  enlarger_->sendRows(scaler_, bands_, everything);
  return true;
}

WindowPlace WindowPresenter::windowedPlace() const {
  if (fullscreen()) return {windowedX_, windowedY_, windowedWidth_, windowedHeight_};
  WindowPlace p;
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  SDL_GetWindowSize(window_, &p.width, &p.height);
  return p;
}

void WindowPresenter::toggleFullscreen() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    // Some desktops (or none at all) leave the window at the fullscreen size.
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  } else {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fitToScreenIfUnmanaged();
  }
  x11_->advertiseMinimumSize(kMinimumWidth, kMinimumHeight);
  stale_ = true;
}

}  // namespace vs
