// The number conventions of the game: reals are worked in extended precision,
// a real stored into an int16 becomes the nearest integer (halves to even),
// int16 arithmetic wraps in 16 bits.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace vs {

using Real = long double;

// Nearest integer, halves to even, wrapped to 16 bits.
inline int16_t toInt16(Real v) {
  return static_cast<int16_t>(static_cast<int64_t>(std::nearbyint(v)));
}
// 16-bit wrapping arithmetic.
inline int16_t add16(int a, int b) { return static_cast<int16_t>(a + b); }
inline int16_t sub16(int a, int b) { return static_cast<int16_t>(a - b); }
inline int16_t mul16(int a, int b) { return static_cast<int16_t>(a * b); }
// Nearest single.
inline float toSingle(Real v) { return static_cast<float>(v); }

}  // namespace vs
