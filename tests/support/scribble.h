// Random sparse changes of a graphics screen, as a frame of play makes them:
// short runs of pixels here and there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "machine/display_state.h"

namespace vs::testing {

// Up to `most` runs, each of 1 to `longest` pixels, at random places of the
// screen's frame buffer, in random colours below `colours`.
inline void scribble(DisplayState& d, std::mt19937& random, int most, int longest,
                     int colours = 256) {
  const int count = std::uniform_int_distribution(1, most)(random);
  for (int k = 0; k < count; ++k) {
    const int y = std::uniform_int_distribution(0, d.height - 1)(random);
    const int x = std::uniform_int_distribution(0, d.width - 1)(random);
    const int length = std::min(d.width - x, std::uniform_int_distribution(1, longest)(random));
    for (int i = 0; i < length; ++i) {
      d.frameBuffer[static_cast<size_t>(y) * d.width + x + i] =
          static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
    }
  }
}

}  // namespace vs::testing
