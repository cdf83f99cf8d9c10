// A copy of the screen as a platform last showed it (mode, palette, and the
// frame buffer or the text grid), to tell whether the screen has changed
// since, and where.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/display_state.h"
#include "platform/shared/picture_scaler.h"

namespace vs {

class ShownScreen {
 public:
  // Whether `d` shows anything else than the copy (always, before the first
  // take and after invalidate).
  bool differs(const DisplayState& d) const;
  void take(const DisplayState& d);
  void invalidate() { valid_ = false; }

  // Where `d` differs from the copy: for each row of its picture
  // (pictureSize(d).height of them) the columns that differ, an empty span
  // where none does. `whole` when all of it counts as changed (no copy yet,
  // another mode or palette), every span then the whole row. Whether
  // anything differs.
  bool changes(const DisplayState& d, std::vector<PictureScaler::Span>& rows, bool& whole) const;
  // Takes into the copy what changes() found in the same screen.
  void take(const DisplayState& d, const std::vector<PictureScaler::Span>& rows, bool whole);

 private:
  bool valid_ = false;
  int mode_ = -1;
  std::array<Rgb6, 256> palette_{};
  std::vector<uint8_t> pixels_;
  std::vector<TextCell> text_;
};

}  // namespace vs
