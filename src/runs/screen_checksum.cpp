#include "runs/screen_checksum.h"

#include <cstring>

namespace vs {

namespace {

constexpr uint64_t kPrime = 0x100000001b3ull;

constexpr uint64_t power(uint64_t base, int exponent) {
  uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

// A zero byte only multiplies the hash by the prime, so n of them multiply
// it by the prime's n-th power: the screen's black stretches are taken eight
// and sixty-four bytes at a time, with the same result.
constexpr uint64_t kPrime8 = power(kPrime, 8);
constexpr uint64_t kPrime64 = power(kPrime, 64);

uint64_t word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

uint64_t addBytes(uint64_t h, const uint8_t* p, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= kPrime;
  }
  return h;
}

}  // namespace

void ScreenHash::add(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = hash_;
  size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    uint64_t any = 0;
    for (size_t w = 0; w < 64; w += 8) any |= word(p + i + w);
    if (any == 0) {
      h *= kPrime64;
      continue;
    }
    for (size_t w = 0; w < 64; w += 8) {
      if (word(p + i + w) == 0) {
        h *= kPrime8;
      } else {
        h = addBytes(h, p + i + w, 8);
      }
    }
  }
  hash_ = addBytes(h, p + i, size - i);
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
    add(d.frameBuffer.data(), static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
  }
}

}  // namespace vs
