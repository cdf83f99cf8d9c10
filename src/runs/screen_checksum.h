// A checksum of what the screen shows: the mode, all 256 palette entries, and
// the frame buffer (graphics modes) or the text grid (text mode). The window
// writes it into its recordings and the runner checks recordings against it,
// so both must fold exactly the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/display_state.h"

namespace vs {

// 64-bit FNV-1a over screens, one after another.
class ScreenHash {
 public:
  void add(const void* data, size_t size);
  void addScreen(const DisplayState& d);
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The checksum of one screen.
inline uint64_t screenChecksum(const DisplayState& d) {
  ScreenHash h;
  h.addScreen(d);
  return h.value();
}

}  // namespace vs
