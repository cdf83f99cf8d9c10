// Reading a fuzzer's bytes as the arguments of service calls, and stopping
// with a message when a property does not hold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vs::fuzz {

// Takes values from the front of the input; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int16_t int16() {
    const auto lo = byte();
    const auto hi = byte();
    return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
  }
  uint16_t uint16() { return static_cast<uint16_t>(int16()); }
  // Up to `n` of the next bytes, as text.
  std::string_view text(size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    std::string_view t(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return t;
  }
  std::string_view rest() { return text(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) broken(what);
}

// Whether every byte of [from, to) is at most `limit`, a number of the form
// 2^k - 1 (15, 255), read a word at a time.
inline bool allAtMost(const uint8_t* from, const uint8_t* to, uint8_t limit) {
  if (limit == 255) return true;
  uint64_t high = 0;  // the bits above `limit` of every byte seen
  const uint64_t mask = 0x0101010101010101ull * static_cast<uint8_t>(~limit);
  for (; to - from >= 8; from += 8) {
    uint64_t w;
    std::memcpy(&w, from, 8);
    high |= w & mask;
  }
  for (; from < to; ++from) high |= *from & static_cast<uint8_t>(~limit);
  return high == 0;
}

// Whether every byte of [from, to) is 0.
inline bool allZero(const uint8_t* from, const uint8_t* to) {
  static const uint8_t zeros[4096] = {};
  for (; from < to; from += sizeof zeros) {
    const size_t n = std::min<size_t>(sizeof zeros, static_cast<size_t>(to - from));
    if (std::memcmp(from, zeros, n) != 0) return false;
  }
  return true;
}

}  // namespace vs::fuzz
