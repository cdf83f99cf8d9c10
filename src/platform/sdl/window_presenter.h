// The player's window: a resizable window titled "Voidskimmer" that shows the
// screen at 4:3, letterboxed in black, presented with vsync.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "platform/sdl/picture.h"

namespace vs {

class WindowPresenter {
 public:
  // Opens the window at the largest whole multiple of 640x480 that fits the
  // desktop's usable area (at least 1x). SDL's video subsystem must be up.
  // On failure returns null with the cause in `failure`.
  static std::unique_ptr<WindowPresenter> open(std::string& failure);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Whether the screen differs from what the window shows, or the window
  // needs drawing again.
  bool needsPresenting(const DisplayState& d) const;
  // Draws the screen into the window and presents it.
  void present(const DisplayState& d);
  // The window was exposed, resized or its renderer reset: draw again.
  void invalidate() { stale_ = true; }
  void dropTextures();  // after the renderer lost them

  void toggleFullscreen();
  Uint32 windowId() const { return SDL_GetWindowID(window_); }
  SDL_Window* window() const { return window_; }

 private:
  WindowPresenter() = default;
  bool prepareTextures(PictureSize size, const PictureLayout& layout);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // the screen at its own size, nearest-neighbour
  SDL_Texture* stage_ = nullptr;    // the picture enlarged by whole factors, linear
  PictureSize pictureSize_{};
  int stageWidth_ = 0, stageHeight_ = 0;
  bool targetsSupported_ = false;

  // What the window shows: mode, palette and frame buffer or text grid.
  bool stale_ = true;
  int shownMode_ = -1;
  std::array<Rgb6, 256> shownPalette_{};
  std::vector<uint8_t> shownPixels_;
  std::vector<TextCell> shownText_;

  // Windowed size and place, restored when leaving fullscreen.
  int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace vs
