/*
 * Runs bytes through a 64-bit FNV-1a style hash kept in hash_, so successive adds count as one
 * joined stream.
 */
#include "platform/shared/screen_checksum.h"

namespace vs {

void ScreenHash::add(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = hash_;
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  hash_ = h;
}

void ScreenHash::addScreen(const DisplayState& d) {
  add(&d.mode, sizeof d.mode);
  add(d.palette.data(), sizeof d.palette);
  if (d.mode == 0) {
    for (const TextCell& c : d.textGrid) {
      add(&c.ch, 1);
      add(&c.colour, 1);
    }
  } else {
    // Only the mode's width * height bytes count; anything beyond them leaves the hash alone.
    add(d.frameBuffer.data(), static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
  }
}

}  // namespace vs
