/*
 * Puts the emulated screen into the window, either through SDL's renderer or straight into the
 * window's own pixels; open settles which, and from then on a null renderer_ means the processor
 * path. For each present, presentChanges finds what differs from what was last shown,
 * renderChanges brings picture_ up to date where this present draws from it, and one of the two
 * paths scales the result into the window with the notice and the key help on top. Changes from
 * outside the screen, such as a new notice or a fullscreen switch, set stale_, which makes the
 * next present draw everything and is cleared by renderChanges.
 */
#include "platform/sdl/window_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/sdl/quiet_standard_error.h"

namespace vs {

namespace {

// SDL's error, never empty.
std::string sdlError() {
  // Copied at once, because SDL keeps the message in a buffer of its own that a later SDL call can
  // overwrite.
  const std::string e = SDL_GetError();
  return e.empty() ? "SDL gave no reason" : e;
}

// Whether the kernel has a render device for a graphics card (or the
// control node of the one driver that keeps its own). Without one, SDL's
// renderer would only load a rasteriser running on the processor (tens of
// megabytes, dozens of threads) to draw what the processor path draws anyway.
bool hasRenderDevice() {
  std::error_code error;
  // With the error code passed in, a missing /dev/dri yields an empty range instead of an
  // exception, and the search goes on to the control node below. Names such as renderD128 or card0
  // count.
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
  // At least 64 by 64 pixels must lie on one single display, so that enough of the window is left
  // to see and grab. A place at x = 1880 on a lone display 1920 wide overlaps it by 40 columns and
  // is turned down.
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{}, overlap{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&r, &bounds, &overlap) &&
        overlap.w >= 64 && overlap.h >= 64) {
      return true;
    }
  }
  return false;
}

// The largest 4:3 size within `width` x `height`, at least the minimum.
SDL_Point largestFourThree(int width, int height) {
  // The height is rounded down to a multiple of 3 so that the width comes out exact. For 1366x728
  // the width would allow 1024 rows, so the height decides: 728 becomes 726, and the width 726 / 3
  // * 4 = 968.
  const int h = std::min(height, width * 3 / 4) / 3 * 3;
  if (h < WindowPresenter::kMinimumHeight)
    return {WindowPresenter::kMinimumWidth, WindowPresenter::kMinimumHeight};
  return {h / 3 * 4, h};
}

}  // namespace

std::optional<Drawing> drawingNamed(std::string_view name) {
  if (name == "auto") return Drawing::automatic;
  if (name == "gpu") return Drawing::renderer;
  if (name == "software") return Drawing::processor;
  return std::nullopt;
}

// Returns null with the reason in `failure` when no window can be opened or drawn. A renderer that
// fails is no such case, even when it was asked for by name: the window then falls back to the
// processor. The early returns leave the half-built presenter to its destructor, which copes with
// a missing window or renderer.
std::unique_ptr<WindowPresenter> WindowPresenter::open(std::string& failure, Drawing drawing,
                                                       const std::optional<WindowPlace>& place) {
  const char* driverName = SDL_GetCurrentVideoDriver();
  const std::string_view driver = driverName != nullptr ? driverName : "";
  if (drawing == Drawing::automatic)
    drawing = hasRenderDevice() ? Drawing::renderer : Drawing::processor;
  // The window's own pixels need no OpenGL (on X11, and SDL's offscreen
  // window): without this SDL would load it to back them. On Wayland SDL
  // knows best: its driver has no window pixels without it.
  const auto ownPixelsWithoutGl = [&] {
    if (driver != "wayland") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  };
  if (drawing == Drawing::processor) ownPixelsWithoutGl();

  std::unique_ptr<WindowPresenter> p(new WindowPresenter());
  // A Wayland client cannot place its window: the place is left as given.
  p->placeable_ = driver != "wayland";
  // The 640x480 stands where SDL cannot tell the usable bounds, which is why the call's result is
  // not looked at.
  SDL_Rect usable{0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &usable);
  const SDL_Point size = largestFourThree(usable.w, usable.h);
  const bool given = place && onADisplay(*place);
  p->givenPlace_ =
      given ? *place : WindowPlace{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y};
  const WindowPlace at = p->givenPlace_;
  p->window_ = SDL_CreateWindow("Voidskimmer", at.x, at.y, at.width, at.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (p->window_ == nullptr) {
    failure = "cannot open a window: " + sdlError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(p->window_, kMinimumWidth, kMinimumHeight);
  if (drawing == Drawing::renderer && !p->openRenderer()) {
    std::fprintf(stderr,
                 "voidskimmer: cannot draw the window with the graphics card (%s): "
                 "drawing it on the processor\n",
                 sdlError().c_str());
    // Only now that the renderer is given up, and still ahead of SDL_GetWindowSurface below, which
    // is where SDL decides how to back the window's pixels.
    ownPixelsWithoutGl();
  }
  // Asked for here although nothing is drawn yet, so that a window without pixels fails in open,
  // with a message, and not silently at each present.
  if (p->renderer_ == nullptr && SDL_GetWindowSurface(p->window_) == nullptr) {
    failure = "cannot draw the window on the processor: " + sdlError();
    return nullptr;
  }
  // The window manager's frame is known once its events are in.
  SDL_PumpEvents();
  p->fitFrame(given);
  return p;
}

bool WindowPresenter::openRenderer() {
  // The OpenGL loader prints its own complaints; the cause reaches the
  // player as one line.
  const QuietStandardError quiet;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
    // A software renderer counts as a failure. It has to be destroyed before open asks for the
    // window's surface, since SDL does not allow a renderer and a window surface on the same
    // window. The error is set last, so that it is the one open prints.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_SetError("SDL has only its software renderer");
    return false;
  }
  targetsSupported_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

WindowPresenter::~WindowPresenter() {
  // Textures first: SDL_DestroyRenderer frees the textures still belonging to it, and the pointers
  // kept here would then be destroyed a second time.
  dropTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Fits the window and its frame into the usable part of the display. A given size is only cut down
// where it is too large; otherwise the largest 4:3 size is taken and centred. With 1920x1040
// usable from (0, 40) and a title bar of 30, the room is 1920x1010, the size 1344x1008, and the
// position x = 288, y = 40 + 30 + 1 = 71.
void WindowPresenter::fitFrame(bool sizeGiven) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);  // none where unknown
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) != 0)
    return;
  const int roomWidth = usable.w - left - right, roomHeight = usable.h - top - bottom;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  SDL_Point fits{std::min(width, roomWidth), std::min(height, roomHeight)};
  if (!sizeGiven) fits = largestFourThree(roomWidth, roomHeight);
  fits = {std::max(fits.x, kMinimumWidth), std::max(fits.y, kMinimumHeight)};
  if (fits.x != width || fits.y != height) SDL_SetWindowSize(window_, fits.x, fits.y);
  int x = usable.x + left + (roomWidth - fits.x) / 2;
  int y = usable.y + top + (roomHeight - fits.y) / 2;
  // Without a given place, givenPlace_ still holds SDL's "centred" markers, which are no
  // coordinates. They are replaced here because windowedPlace hands givenPlace_ out where the
  // window's position cannot be asked for.
  if (!placeable_) {
    // The system places the window; a place given stays as it was.
    if (!sizeGiven) givenPlace_.x = x, givenPlace_.y = y;
    return;
  }
  if (sizeGiven) {
    const int firstX = usable.x + left, lastX = usable.x + usable.w - right - fits.x;
    const int firstY = usable.y + top, lastY = usable.y + usable.h - bottom - fits.y;
    // std::clamp needs its lower bound not to exceed the upper one. Where the minimum size is
    // larger than the room, lastX falls below firstX, and the window then starts at the left edge
    // (likewise at the top).
    x = std::clamp(givenPlace_.x, firstX, std::max(firstX, lastX));
    y = std::clamp(givenPlace_.y, firstY, std::max(firstY, lastY));
  }
  SDL_SetWindowPosition(window_, x, y);
  givenPlace_.x = x;
  givenPlace_.y = y;
}

void WindowPresenter::forget(Box& box) {
  // Scale 0 marks the image as outdated, so that imageOf renders it again from the box's lines at
  // the next layout.
  box.scale = 0;
  if (box.texture != nullptr) SDL_DestroyTexture(box.texture);
  box.texture = nullptr;
}

void WindowPresenter::setNotice(const std::string& text) {
  std::vector<std::string> lines;
  if (!text.empty()) lines.push_back(text);
  // The same text again changes nothing, so a caller may repeat it without forcing a full redraw.
  // An empty text gives no lines, which placeBox takes as no box.
  if (lines == notice_.lines) return;
  notice_.lines = std::move(lines);
  forget(notice_);
  stale_ = true;
}

void WindowPresenter::setKeyHelp(std::vector<std::string> lines, KeyHelpPlace where) {
  if (lines == keyHelp_ && where == keyHelpPlace_) return;
  // Only the wish is recorded here. The help_ box takes its lines over in placeBox, and until then
  // stale() sees the two differ.
  keyHelp_ = std::move(lines);
  keyHelpPlace_ = where;
  stale_ = true;
}

// Renders the box's text only when the scale or the number of columns has changed since the last
// time. The texture goes with the old image, as its size and contents came from it;
// presentWithRenderer makes the next one.
const NoticeImage& WindowPresenter::imageOf(Box& box, const PictureLayout& layout) {
  const int scale = noticeScale(layout.height);
  // A picture narrower than the box's lines has them wrapped to its width.
  const int columns = noticeColumns(layout.width, scale);
  if (scale != box.scale || columns != box.columns) {
    const std::vector<std::string> lines = wrapNoticeLines(box.lines, columns);
    // A box higher than the picture takes the smaller glyphs.
    const int tall = (static_cast<int>(lines.size()) * 16 + 12) * scale;
    // For three lines at scale 2, the height is (3 * 16 + 12) * 2 = 120: in a picture 100 pixels
    // high, the glyphs of 8 rows are used in place of those of 16.
    box.image = renderNoticeLines(lines, scale, tall > layout.height ? 8 : 16);
    box.scale = scale;
    box.columns = columns;
    if (box.texture != nullptr) SDL_DestroyTexture(box.texture);
    box.texture = nullptr;
  }
  return box.image;
}

// Must run before a box is drawn, since it also brings the box's lines and image up to date. A
// width of 0 in the result means there is nothing to draw, and both drawing paths test for it.
WindowPresenter::BoxPlace WindowPresenter::placeBox(bool help, const PictureLayout& layout,
                                                    PictureSize size) {
  Box& box = help ? help_ : notice_;
  if (help && box.lines != keyHelpWanted()) {
    box.lines = keyHelpWanted();
    forget(box);
  }
  if (box.lines.empty()) return {};
  const NoticeImage& n = imageOf(box, layout);
  NoticePlace at;
  if (!help) {
    at = placeNotice(layout.x, layout.y, layout.width, layout.height, n.width, n.height);
  } else if (overlay_) {
    // The overlay's height is counted in rows of the picture and turned into window pixels here:
    // 20 rows of 200, in a picture drawn 800 high, make a band of 80 that the help has to stay
    // above.
    const int band =
        size.height > 0 ? watchOverlayRows(size.height) * layout.height / size.height : 0;
    at = placeKeyHelp(layout.x, layout.y, layout.width, layout.height, n.width, n.height,
                      KeyHelpPlace::aboveOverlay, band);
  } else {
    at = placeKeyHelp(layout.x, layout.y, layout.width, layout.height, n.width, n.height,
                      keyHelpPlace_);
  }
  return {at.x, at.y, n.width, n.height};
}

// Copies the box over the scaled picture at each present, because the scaler may just have drawn
// over it. `pitch` counts pixels, not bytes. The box is clipped to the canvas: at x = -5, columns
// start at 0 on the canvas and at 5 in the image. The part drawn joins bands_, without which it
// would not be sent to the window.
void WindowPresenter::drawBoxOnCanvas(const Box& box, const BoxPlace& at, uint32_t* canvas,
                                      int pitch, int width, int height) {
  if (at.width <= 0) return;
  const NoticeImage& n = box.image;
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

// Asks for the size in pixels, which on a high-density display is larger than the window's size in
// SDL's units.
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
  forget(notice_);
  forget(help_);
  if (stage_ != nullptr) SDL_DestroyTexture(stage_);
  if (pictureTexture_ != nullptr) SDL_DestroyTexture(pictureTexture_);
  stage_ = pictureTexture_ = nullptr;
  // The sizes are cleared with the textures, so that prepareTextures takes none of them as still
  // fitting.
  textureSize_ = {};
  stageWidth_ = stageHeight_ = 0;
  stale_ = true;
}

// Tells whether the window needs drawing although the screen itself may not have changed:
// something set stale_, the overlay came, went or reads differently, or the key help has other
// lines than those last placed.
bool WindowPresenter::stale() const {
  return stale_ || overlay_.has_value() != overlayShown_ || keyHelpWanted() != help_.lines ||
         (overlay_ && watchStatusText(*overlay_) != overlayText_);
}

void WindowPresenter::renderChanges(const DisplayState& d, PictureSize size) {
  // On the processor, the frame buffer is drawn into the window through the
  // palette's colours at once; the picture is made only where something
  // else needs it: the renderer, the text screen, the overlay over it.
  const bool fromPicture = renderer_ != nullptr || d.mode == 0 || overlay_ || overlayShown_;
  // While presents go straight from the frame buffer, picture_ falls behind. The first present
  // that needs it again therefore renders all of it, as the changes found now cover only the time
  // since the last present.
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
  // Comes before presentChanges adds the overlay's rows to changes_, so shown_ receives the
  // screen's own changes only.
  shown_.take(d, changes_, everything_);
  stale_ = false;
}

// Returns false when nothing was drawn. The comparison with shown_ comes before stale() in the
// test because it also fills changes_ and everything_, which the drawing needs even when only
// stale() asks for it.
bool WindowPresenter::presentChanges(const DisplayState& d) {
  const PictureSize size = pictureSize(d);
  if (size.width <= 0 || size.height <= 0) return false;
  // The changes are found and drawn in one go, of the screen as it is now.
  if (!shown_.changes(d, changes_, everything_) && !stale()) return false;
  // Where the words about the keys change, what was under them shows again.
  if (keyHelpWanted() != help_.lines) stale_ = true;
  renderChanges(d, size);
  // The overlay goes over the picture for this present only: the rows under
  // it are put back after, so that the picture stays the screen's.
  const int rows = watchOverlayRows(size.height);
  const int top = size.height - rows;
  const auto band = static_cast<size_t>(rows) * static_cast<size_t>(size.width);
  uint32_t* bandStart = nullptr;
  // Marked only after renderChanges: these rows need no new rendering, but they must reach the
  // window. That holds also for the one present after the overlay has gone, which is when the rows
  // beneath it show again.
  if (overlay_ || overlayShown_) {
    for (int y = top; y < size.height; ++y) changes_.setWhole(y, size.width);
  }
  if (overlay_) {
    // An overlay makes renderChanges draw from the picture, so picture_ has its full size here and
    // these rows are current.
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
  // Only after the present, since both paths read picture_. Left in, the overlay would stay in
  // every row that the screen does not change later.
  if (bandStart != nullptr) std::copy(underOverlay_.begin(), underOverlay_.end(), bandStart);
  return true;
}

// Keeps the textures from one present to the next and replaces them when their size changes. The
// picture is first enlarged into the stage with hard edges, then brought to its final size
// smoothly: a 320x200 picture on a 960x600 stage turns each pixel into a 3x3 block before any
// blending. False only without a picture texture; without a stage the picture is drawn directly.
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
  const PictureLayout layout = layoutNow(size);
  if (!prepareTextures(size, layout)) return;
  // The whole picture is uploaded and the whole window drawn at each present, whatever changes_
  // says, because a renderer's back buffer need not keep its contents after SDL_RenderPresent.
  SDL_UpdateTexture(pictureTexture_, nullptr, picture_.data(),
                    size.width * static_cast<int>(sizeof(uint32_t)));

  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
  if (stage_ != nullptr && SDL_SetRenderTarget(renderer_, stage_) == 0) {
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, nullptr);
    // The target goes back to the window before the stage is copied, as a texture cannot be drawn
    // into itself.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, stage_, nullptr, &target);
  } else {
    SDL_RenderCopy(renderer_, pictureTexture_, nullptr, &target);
  }
  for (const bool help : {false, true}) {
    Box& box = help ? help_ : notice_;
    const BoxPlace at = placeBox(help, layout, size);
    if (at.width <= 0) continue;
    // Looked at after placeBox, which drops a texture whose image has changed. If creation fails,
    // the box is left out of this present and tried again at the next.
    if (box.texture == nullptr) {
      box.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      at.width, at.height);
      if (box.texture != nullptr) {
        SDL_UpdateTexture(box.texture, nullptr, box.image.pixels.data(),
                          at.width * static_cast<int>(sizeof(uint32_t)));
      }
    }
    if (box.texture == nullptr) continue;
    const SDL_Rect place{at.x, at.y, at.width, at.height};
    SDL_RenderCopy(renderer_, box.texture, nullptr, &place);
  }
  SDL_RenderPresent(renderer_);
}

void WindowPresenter::presentOnProcessor(const DisplayState& d, PictureSize size) {
  // Fetched anew at each present, since SDL makes the old surface invalid when the window is
  // resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  bool everything = everything_;
  // After a change of size, the canvas holds nothing that the changes could build on, so all of it
  // is drawn. The local copy is raised rather than everything_, which speaks of the picture.
  if (scaler_.canvasWidth() != surface->w || scaler_.canvasHeight() != surface->h ||
      scaler_.source().width != size.width || scaler_.source().height != size.height) {
    scaler_.configure(surface->w, surface->h, size);
    everything = true;
  }
  const bool direct =
      surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0x00FF0000u &&
      surface->format->Gmask == 0x0000FF00u && surface->format->Bmask == 0x000000FFu;
  SDL_Surface* canvas = surface;
  SDL_Surface* converted = nullptr;
  if (!direct) {
    // For a window of another pixel format, the frame is drawn into a surface made for this
    // present alone. It starts without the earlier picture, hence the full drawing.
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
  for (const bool help : {false, true}) {
    const BoxPlace at = placeBox(help, scaler_.layout(), size);
    drawBoxOnCanvas(help ? help_ : notice_, at, pixels, canvas->pitch / 4, canvas->w, canvas->h);
  }
  // Unlocked before the blit below, which SDL does not allow on a locked surface.
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  if (converted != nullptr) {
    SDL_BlitSurface(converted, nullptr, surface, nullptr);
    SDL_FreeSurface(converted);
  }
  if (bands_.empty()) return;
  rects_.clear();
  // Bands end one past their last row and column, so a plain difference gives the size: columns 10
  // to 50 are 40 wide. Only these rectangles are sent to the window.
  for (const PictureScaler::Band& b : bands_)
    rects_.push_back(
        {b.firstColumn, b.firstRow, b.endColumn - b.firstColumn, b.endRow - b.firstRow});
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

WindowPlace WindowPresenter::windowedPlace() const {
  // In fullscreen, SDL would report the fullscreen size, so the place stored by toggleFullscreen
  // is given instead.
  if (fullscreen()) return {windowedX_, windowedY_, windowedWidth_, windowedHeight_};
  WindowPlace p = givenPlace_;
  if (placeable_) SDL_GetWindowPosition(window_, &p.x, &p.y);
  SDL_GetWindowSize(window_, &p.width, &p.height);
  return p;
}

void WindowPresenter::toggleFullscreen() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    // Some desktops (or none at all) leave the window at the fullscreen size.
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    if (placeable_) SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  } else {
    // Taken before the switch, while the window still has the place and size to return to.
    const WindowPlace p = windowedPlace();
    windowedX_ = p.x, windowedY_ = p.y, windowedWidth_ = p.width, windowedHeight_ = p.height;
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  stale_ = true;
}

}  // namespace vs
