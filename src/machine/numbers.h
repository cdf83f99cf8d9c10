// The number conventions of the game: reals are worked in extended precision,
// a real stored into an int16 becomes the nearest integer (halves to even),
// int16 arithmetic wraps in 16 bits.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

namespace vs {

using Real = long double;

// The bits of a value as another type of the same size: std::bit_cast, or
// the same copy where the standard library has none yet.
template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) inline To bitCast(const From& from) {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

// The nearest integer, halves to even. This is std::nearbyint in the default
// rounding mode; std::rint gives the very same value (it only also raises
// the inexact flag, which nothing reads) and compiles to one instruction,
// where nearbyint is a library call that saves and restores the floating-
// point environment, some fifteen times slower. Every pixel coordinate and
// every stored real goes through here, so it sets the pace of drawing.
inline Real nearestInteger(Real v) {
  return std::rint(v);
}

// A whole number as an int64_t. Below 2^53 in size it goes exactly through
// a double, which spares the switch of the x87 rounding mode (a pipeline
// stall) that converting the extended real directly costs.
inline int64_t wholeToInt64(Real whole) {
  constexpr Real kTwoTo53 = 9007199254740992.0L;
  if (std::fabs(whole) < kTwoTo53) return static_cast<int64_t>(static_cast<double>(whole));
  return static_cast<int64_t>(whole);
}

// Nearest integer, halves to even, wrapped to 16 bits.
inline int16_t toInt16(Real v) {
  return static_cast<int16_t>(wholeToInt64(nearestInteger(v)));
}
// 16-bit wrapping arithmetic.
inline int16_t add16(int a, int b) {
  return static_cast<int16_t>(a + b);
}
inline int16_t sub16(int a, int b) {
  return static_cast<int16_t>(a - b);
}
inline int16_t mul16(int a, int b) {
  return static_cast<int16_t>(a * b);
}
// Nearest single.
inline float toSingle(Real v) {
  return static_cast<float>(v);
}

}  // namespace vs
