// A copy of the screen as a platform last showed it (mode, palette, and the
// frame buffer or the text grid), to tell whether the screen has changed
// since, and where.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/display_state.h"
#include "platform/shared/changed_spans.h"

namespace vs {

class ShownScreen {
 public:
  // Whether `d` shows anything else than the copy (always, before the first
  // take and after invalidate).
  bool differs(const DisplayState& d) const;
  void take(const DisplayState& d);
  void invalidate() { valid_ = false; }

  // Runs of differing pixels in a row with fewer than this many equal ones
  // between them are reported as one: across a short gap, drawing the
  // pixels in it costs less than starting another run (in play, gaps of 16
  // to 32 present alike; 8 is slower).
  static constexpr int kJoinedGap = 24;

  // Where `d` differs from the copy: for each row of its picture
  // (pictureSize(d).height of them) the runs of columns that differ, joined
  // across gaps under kJoinedGap (in the text mode, whole rows). `whole`
  // when all of it counts as changed (no copy yet, another mode or
  // palette), every row then one run across it. Whether anything differs.
  bool changes(const DisplayState& d, ChangedSpans& rows, bool& whole) const;
  // Takes into the copy what changes() found in the same screen.
  void take(const DisplayState& d, const ChangedSpans& rows, bool whole);

 private:
  bool valid_ = false;
  int mode_ = -1;
  std::array<Rgb6, 256> palette_{};
  std::vector<uint8_t> pixels_;
  std::vector<TextCell> text_;
};

}  // namespace vs
