// A private X server (Xvfb) for the window tests, on a display number it
// picks itself, with the programs the tests drive it with: xdotool for keys
// and window lookups, ImageMagick's import for screenshots.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/png_reading.h"
#include "support/scratch_folder.h"

struct _XDisplay;

namespace vs::testing {

// Polls `done` every `step` until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step = std::chrono::milliseconds(100));

// The pixels a window of `width` x `height` shows on `display`, as
// 0x00RRGGBB, row after row; empty where the server gives none.
std::vector<uint32_t> windowPixels(_XDisplay* display, unsigned long window, int width, int height);

class XSession {
 public:
  static bool available() { return onPath("Xvfb") && onPath("xdotool") && onPath("import"); }

  // An Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH), without the
  // extensions named in `without`.
  explicit XSession(const std::string& screen = "1280x1024x24",
                    const std::vector<std::string>& without = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ready() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  // The environment change that puts a child on this display.
  Child::Env env() const { return {{"DISPLAY", display_}}; }

  // Starts a window manager (openbox) on the server; false if there is none.
  bool startWindowManager();
  // Whether the pointer shows as nothing at all (every pixel of the cursor
  // transparent).
  bool pointerHidden();

  // Runs a program (xdotool, xprop, import) on this display to its end.
  Exit run(const std::vector<std::string>& argv,
           std::chrono::milliseconds limit = std::chrono::seconds(120)) const;

  // The window titled Voidskimmer, once there is one.
  std::optional<std::string> gameWindow() const;
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Geometry> geometry(const std::string& window) const;
  // Types keys (xdotool names, e.g. "alt+Return") into the window.
  bool key(const std::string& window, const std::string& keys) const;
  std::optional<RgbImage> screenshot(const std::string& path) const;
  // What the window shows, as windowPixels gives it (read at once, with no
  // program started).
  std::vector<uint32_t> pixels(const std::string& window, int width, int height);
  // Asks the window to close, as a window manager's close button does.
  bool requestClose(const std::string& window);

 private:
  ScratchFolder folder_{"x-session"};
  std::optional<Child> server_;
  std::optional<Child> manager_;
  std::string display_;
  _XDisplay* x_ = nullptr;
};

}  // namespace vs::testing
