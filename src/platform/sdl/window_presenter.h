// The player's window: a resizable window titled "Voidskimmer" that shows the
// screen at 4:3, letterboxed in black. With a graphics card it draws through
// SDL's renderer and presents with vsync; without one (a software renderer
// only) it redraws only the runs that changed: enlarged by the X server
// where it can (ServerEnlarger), scaled on the processor into the window's
// own pixels otherwise.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display/display_state.h"
#include "platform/sdl/server_enlarger.h"
#include "platform/sdl/x11_window.h"
#include "platform/shared/notice.h"
#include "platform/shared/picture.h"
#include "platform/shared/picture_scaler.h"
#include "platform/shared/shown_screen.h"
#include "platform/shared/watch_overlay.h"

namespace vs {

// How the window is drawn: through SDL's renderer on a graphics card, on the
// processor into the window's own pixels, or (automatic) through the renderer
// only where a graphics card may be behind it and it turns out to be one.
enum class Drawing { automatic, renderer, processor };

// The way of drawing a setting or VOIDSKIMMER_RENDERER names: "gpu" (through
// the renderer) or "software" (on the processor); nullopt for any other name.
std::optional<Drawing> drawingNamed(std::string_view name);

struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

class WindowPresenter {
 public:
  // The smallest size the window takes.
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 240;

  // Opens the window at the largest 4:3 size that fits the desktop's usable
  // area (at least the minimum). SDL's video subsystem must be up.
  // On failure returns null with `failure` naming what failed and why.
  // With `place`, opens there instead, if that lies on a display.
  static std::unique_ptr<WindowPresenter> open(std::string& failure,
                                               Drawing drawing = Drawing::automatic,
                                               const std::optional<WindowPlace>& place = {});
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Looks at where the screen differs from what the window shows, and
  // whether the window needs drawing at all. Nothing draws on the screen
  // while the game waits: once a wait is enough.
  bool findChanges(const DisplayState& d);
  // Draws what findChanges found into the window (all of it, should the
  // window have become stale since) and presents it.
  void present(const DisplayState& d);
  // The overlay of watching a run over the picture from the next present
  // on, or none.
  void setOverlay(const std::optional<WatchStatus>& status);
  // The window was exposed, resized or its renderer reset: draw it whole.
  void invalidate() { stale_ = true; }
  // Whether the window needs drawing whatever the screen: invalidated, or
  // the overlay over the picture changed.
  bool stale() const;
  void dropTextures();  // after the renderer lost them
  // The line shown over the picture; none when empty.
  void setNotice(const std::string& text);
  // The rectangle the picture takes in the window now.
  PictureLayout layoutNow(PictureSize size) const;

  // Forgets the window without taking it down (it is gone already).
  void abandon() {
    window_ = nullptr, renderer_ = nullptr, stage_ = pictureTexture_ = nullptr;
    if (enlarger_) enlarger_->abandon();
  }

  void toggleFullscreen();
  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  // The place and size of the window when not fullscreen.
  WindowPlace windowedPlace() const;
  // After any change of the window's size: where no window manager made a
  // fullscreen window cover the screen, makes it do so.
  void fitToScreenIfUnmanaged();
  SDL_Window* window() const { return window_; }
  const X11Window& x11() const { return *x11_; }
  bool drawsOnProcessor() const { return renderer_ == nullptr; }
  // Whether the last present on the processor was enlarged by the X server.
  bool enlargedOnServer() const { return enlargedOnServer_; }
  // Waits until the X server has drawn what it was asked to enlarge, which
  // it does in its own time: for what reads the window back from it.
  void finishDrawing() {
    if (enlarger_) enlarger_->finishDrawing();
  }
  // Whether the X server may enlarge the picture (it may unless told
  // otherwise; the benchmarks hold both ways against each other).
  void letServerEnlarge(bool on) { serverMayEnlarge_ = on; }

 private:
  WindowPresenter() = default;
  // Draws through SDL's renderer on the graphics card; unless `forced`, only
  // if the renderer does not turn out to rasterise on the processor.
  bool openRenderer(bool forced);
  // Takes the changed parts of the screen as shown, and turns them into the
  // picture (through one table of the palette's colours) where this present
  // draws from it.
  void renderChanges(const DisplayState& d, PictureSize size);
  void presentWithRenderer(PictureSize size);
  void presentOnProcessor(const DisplayState& d, PictureSize size);
  // Has the X server draw what changed (with `everything`, all of the
  // window), where it can enlarge the picture as the scaler lays it out.
  bool drawOnServer(const DisplayState& d, bool everything);
  bool prepareTextures(PictureSize size, const PictureLayout& layout);
  const NoticeImage& noticeFor(const PictureLayout& layout);
  void drawNoticeOnCanvas(const PictureLayout& layout, uint32_t* canvas, int pitch, int width,
                          int height);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<X11Window> x11_;

  // What the window shows: mode, palette and frame buffer or text grid, and
  // the picture made of them.
  bool stale_ = true;
  ShownScreen shown_;
  std::vector<uint32_t> picture_;
  bool pictureWhole_ = false;      // the picture is all of what is shown
  bool drawsFromPicture_ = false;  // this present (else from the frame buffer)
  PaletteColours colours_{};       // of the palette shown
  ChangedSpans changes_;           // of each picture row, as findChanges found them
  std::thread takingPages_;        // until the first present on the processor
  bool everything_ = true;         // the next present draws the whole window
  bool found_ = false;             // changes_ are of the screen as it is
  std::optional<WatchStatus> overlay_;
  bool overlayShown_ = false;           // the window shows the overlay
  std::string overlayText_;             // the text it shows
  std::vector<uint32_t> underOverlay_;  // the picture's rows under it, while it is drawn

  // Drawing through the renderer.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pictureTexture_ = nullptr;  // the picture at its own size, nearest-neighbour
  SDL_Texture* stage_ = nullptr;           // enlarged by whole factors, drawn linear
  PictureSize textureSize_{};
  int stageWidth_ = 0, stageHeight_ = 0;
  bool targetsSupported_ = false;

  // The notice, drawn at the scale of the picture it was last drawn over.
  std::string notice_;
  NoticeImage noticeImage_;
  int noticeScale_ = 0;
  SDL_Texture* noticeTexture_ = nullptr;

  // Drawing on the processor.
  PictureScaler scaler_;
  std::vector<PictureScaler::Band> bands_;
  std::vector<SDL_Rect> rects_;
  // The X server enlarging the picture itself, where it can and the picture
  // fills the window by a whole factor across.
  std::unique_ptr<ServerEnlarger> enlarger_;
  bool enlargedOnServer_ = false;
  bool serverMayEnlarge_ = true;
  bool canvasBehind_ = false;  // the window's own pixels are not what it shows

  // Windowed size and place, restored when leaving fullscreen.
  int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace vs
