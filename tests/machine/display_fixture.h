// Shared helpers of the screen-model tests: a fresh display and a way to list
// the pixels an operation drew.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "machine/display_state.h"
#include "machine/errors.h"
#include "machine/graphics.h"

namespace vs::testing {

using Pixels = std::vector<std::pair<int, int>>;  // (x, y), row-major order

// Every pixel of the frame buffer that is not colour 0, in row-major order.
inline Pixels litPixels(const DisplayState& d) {
  Pixels out;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      if (d.row(y)[x] != 0) out.emplace_back(x, y);
    }
  }
  return out;
}

// Sorts a list of pixels into the row-major order of litPixels.
inline Pixels rowMajor(Pixels p) {
  std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return p;
}

inline int16_t errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const GameError& e) {
    return e.code;
  }
  return 0;
}

// A display in the 640x480 mode, without a logical window.
class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() : owned_(std::make_unique<DisplayState>()), d(*owned_) { setScreenMode(d, 12); }

  // The game's logical window, mapped onto the whole screen.
  void useGameWindow() { setLogicalWindow(d, 100, 100, 740, 580); }

  std::unique_ptr<DisplayState> owned_;
  DisplayState& d;
};

}  // namespace vs::testing
