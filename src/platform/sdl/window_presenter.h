// The player's window: a resizable window titled "Voidskimmer" that shows the
// screen at 4:3, letterboxed in black, sharp (enlarged by whole factors,
// blended only at the edges), with the notice and the overlay of watching a
// run over it. It draws through SDL's own API only: with a graphics card
// through SDL's renderer and a streaming texture, presented with vsync;
// without one on the processor, into the window's own pixels, only the runs
// that changed.
//
// Where everything goes is decided in one place, layoutNow(): the picture's
// rectangle for the window's size (the processor's scaler works it out by
// the same rule once per change of size); placeBox() places the notice and
// the words about the keys over that rectangle (notice.h), and the overlay
// goes over the picture's bottom rows, the keys of watching just above it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/display_state.h"
#include "platform/shared/notice.h"
#include "platform/shared/picture_scaler.h"
#include "platform/shared/screen_pixels.h"
#include "platform/shared/shown_screen.h"
#include "platform/shared/watch_overlay.h"

namespace vs {

// How the window is drawn: through SDL's renderer on a graphics card, on the
// processor into the window's own pixels, or (automatic) through the renderer
// only where a render device exists.
enum class Drawing { automatic, renderer, processor };

// The way of drawing a setting or VOIDSKIMMER_RENDERER names: "auto", "gpu"
// (through the renderer) or "software" (on the processor); nullopt for any
// other name.
std::optional<Drawing> drawingNamed(std::string_view name);

struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

class WindowPresenter {
 public:
  // The smallest size the window takes.
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 240;

  // Opens the window at the largest 4:3 size whose frame fits the desktop's
  // usable area (at least the minimum). SDL's video subsystem must be up.
  // On failure returns null with `failure` naming what failed and why (SDL's
  // own error). With `place`, opens there instead, if that lies on a
  // display, moved and shrunk until its frame lies inside the usable area.
  // Where the GPU path cannot be made, the processor path takes over, with
  // one line on standard error.
  static std::unique_ptr<WindowPresenter> open(std::string& failure,
                                               Drawing drawing = Drawing::automatic,
                                               const std::optional<WindowPlace>& place = {});
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Looks at where the screen differs from what the window shows and, if
  // anything does (or the window needs drawing whatever the screen), draws
  // it and presents. Whether it presented.
  bool presentChanges(const DisplayState& d);
  // The overlay of watching a run over the picture from the next present
  // on, or none.
  void setOverlay(const std::optional<WatchStatus>& status) { overlay_ = status; }
  // The line shown over the picture; none when empty.
  void setNotice(const std::string& text);
  // The words about the keys (code page 437 lines) shown over the picture
  // at `where`; none when empty. While the overlay of watching shows, the
  // keys of watching show instead (setWatchKeys).
  void setKeyHelp(std::vector<std::string> lines, KeyHelpPlace where = KeyHelpPlace::foot);
  void setWatchKeys(std::vector<std::string> lines) { watchKeys_ = std::move(lines); }
  // The window was exposed, resized or its renderer reset: draw it whole.
  void invalidate() { stale_ = true; }
  // Whether the window needs drawing whatever the screen: invalidated, or
  // the notice or the overlay over the picture changed.
  bool stale() const;
  void dropTextures();  // after the renderer lost them
  // The rectangle the picture takes in the window now.
  PictureLayout layoutNow(PictureSize size) const;
  // Where the notice (`help` false) or the words about the keys go, as
  // drawn for `layout` of a picture of `size`; a box of no lines is nowhere
  // (no width).
  struct BoxPlace {
    int x = 0, y = 0, width = 0, height = 0;
  };
  BoxPlace placeBox(bool help, const PictureLayout& layout, PictureSize size);

  // Forgets the window without taking it down (it is gone already).
  void abandon() { window_ = nullptr, renderer_ = nullptr, stage_ = pictureTexture_ = nullptr; }

  void toggleFullscreen();
  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  // The place and size of the window when not fullscreen (the place as it
  // was given where the system does not let a window be placed).
  WindowPlace windowedPlace() const;
  SDL_Window* window() const { return window_; }
  bool drawsOnProcessor() const { return renderer_ == nullptr; }

 private:
  WindowPresenter() = default;
  // Draws through SDL's renderer; null with SDL's error if it cannot.
  bool openRenderer();
  // Moves and shrinks the window until its frame lies inside the usable
  // area of its display.
  void fitFrame(bool sizeGiven);
  void renderChanges(const DisplayState& d, PictureSize size);
  void presentWithRenderer(PictureSize size);
  void presentOnProcessor(const DisplayState& d, PictureSize size);
  bool prepareTextures(PictureSize size, const PictureLayout& layout);
  // A box of words over the picture: the notice, or the words about keys.
  struct Box {
    std::vector<std::string> lines;
    NoticeImage image;
    int scale = 0;    // of the image drawn; 0: not drawn yet
    int columns = 0;  // the most characters a line of it held
    SDL_Texture* texture = nullptr;
  };
  static void forget(Box& box);
  // The box, drawn for `layout`.
  const NoticeImage& imageOf(Box& box, const PictureLayout& layout);
  void drawBoxOnCanvas(const Box& box, const BoxPlace& at, uint32_t* canvas, int pitch, int width,
                       int height);
  // The lines the words about the keys are to show now.
  const std::vector<std::string>& keyHelpWanted() const {
    return overlay_ && !watchKeys_.empty() ? watchKeys_ : keyHelp_;
  }

  SDL_Window* window_ = nullptr;
  bool placeable_ = true;   // the system lets a window be placed
  WindowPlace givenPlace_;  // where it was asked to open

  // What the window shows: mode, palette and frame buffer or text grid, and
  // the picture made of them.
  bool stale_ = true;
  ShownScreen shown_;
  std::vector<uint32_t> picture_;
  bool pictureWhole_ = false;      // the picture is all of what is shown
  bool drawsFromPicture_ = false;  // this present (else from the frame buffer)
  PaletteColours colours_{};       // of the palette shown
  ChangedSpans changes_;           // of each picture row
  bool everything_ = true;         // the next present draws the whole window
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

  // The notice, and the words about the keys, each drawn at the scale of
  // the picture it was last drawn over.
  Box notice_;
  Box help_;
  std::vector<std::string> keyHelp_, watchKeys_;
  KeyHelpPlace keyHelpPlace_ = KeyHelpPlace::foot;

  // Drawing on the processor.
  PictureScaler scaler_;
  std::vector<PictureScaler::Band> bands_;
  std::vector<SDL_Rect> rects_;

  // Windowed size and place, restored when leaving fullscreen.
  int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace vs
