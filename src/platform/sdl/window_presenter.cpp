#include "platform/sdl/window_presenter.h"

#include <algorithm>
#include <cstring>

namespace vs {

namespace {

constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;

// The largest whole multiple of 640x480 that fits the usable area of the
// desktop, at least 1.
int initialScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::max(1, std::min(usable.w / kBaseWidth, usable.h / kBaseHeight));
}

}  // namespace

std::unique_ptr<WindowPresenter> WindowPresenter::open(std::string& failure) {
  std::unique_ptr<WindowPresenter> p(new WindowPresenter());
  const int scale = initialScale();
  p->window_ = SDL_CreateWindow("Voidskimmer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kBaseWidth * scale, kBaseHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (p->window_ == nullptr) {
    failure = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(p->window_, kBaseWidth / 4, kBaseHeight / 4);
  p->renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (p->renderer_ == nullptr) p->renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (p->renderer_ == nullptr) p->renderer_ = SDL_CreateRenderer(p->window_, -1, 0);
  if (p->renderer_ == nullptr) {
    failure = SDL_GetError();
    return nullptr;
  }
  p->targetsSupported_ = SDL_RenderTargetSupported(p->renderer_) == SDL_TRUE;
  // Black until the game first waits.
  SDL_SetRenderDrawColor(p->renderer_, 0, 0, 0, 255);
  SDL_RenderClear(p->renderer_);
  SDL_RenderPresent(p->renderer_);
  return p;
}

WindowPresenter::~WindowPresenter() {
  dropTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void WindowPresenter::dropTextures() {
  if (stage_ != nullptr) SDL_DestroyTexture(stage_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  stage_ = picture_ = nullptr;
  pictureSize_ = {};
  stageWidth_ = stageHeight_ = 0;
  stale_ = true;
}

bool WindowPresenter::needsPresenting(const DisplayState& d) const {
  if (stale_ || d.mode != shownMode_ || d.palette != shownPalette_) return true;
  if (d.mode == 0) return std::memcmp(d.textGrid.data(), shownText_.data(), sizeof(d.textGrid)) != 0;
  return std::memcmp(d.frameBuffer.data(), shownPixels_.data(), shownPixels_.size()) != 0;
}

bool WindowPresenter::prepareTextures(PictureSize size, const PictureLayout& layout) {
  if (picture_ == nullptr || size.width != pictureSize_.width || size.height != pictureSize_.height) {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 size.width, size.height);
    if (picture_ == nullptr) return false;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    pictureSize_ = size;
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

void WindowPresenter::present(const DisplayState& d) {
  const PictureSize size = pictureSize(d);
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const PictureLayout layout = layoutPicture(outWidth, outHeight, size);
  if (!prepareTextures(size, layout)) return;

  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return;
  if (pitch == size.width * static_cast<int>(sizeof(uint32_t))) {
    renderPicture(d, static_cast<uint32_t*>(pixels));
  } else {
    std::vector<uint32_t> rows(static_cast<size_t>(size.width) * size.height);
    renderPicture(d, rows.data());
    for (int y = 0; y < size.height; ++y) {
      std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                  rows.data() + static_cast<size_t>(y) * size.width, size.width * sizeof(uint32_t));
    }
  }
  SDL_UnlockTexture(picture_);

  shownMode_ = d.mode;
  shownPalette_ = d.palette;
  if (d.mode == 0) {
    shownText_.assign(d.textGrid.begin(), d.textGrid.end());
  } else {
    shownPixels_.assign(d.frameBuffer.begin(),
                        d.frameBuffer.begin() + static_cast<ptrdiff_t>(d.width) * d.height);
  }
  stale_ = false;

  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
  if (stage_ != nullptr && SDL_SetRenderTarget(renderer_, stage_) == 0) {
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, stage_, nullptr, &target);
  } else {
    SDL_RenderCopy(renderer_, picture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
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
  }
  stale_ = true;
}

}  // namespace vs
