// A copy of the screen as a platform last showed it (mode, palette, and the
// frame buffer or the text grid), to tell whether the screen has changed
// since.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/display_state.h"

namespace vs {

class ShownScreen {
 public:
  // Whether `d` shows anything else than the copy (always, before the first
  // take and after invalidate).
  bool differs(const DisplayState& d) const;
  void take(const DisplayState& d);
  void invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  int mode_ = -1;
  std::array<Rgb6, 256> palette_{};
  std::vector<uint8_t> pixels_;
  std::vector<TextCell> text_;
};

}  // namespace vs
