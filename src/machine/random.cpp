/*
 * Reseeding replaces the upper 16 of the seed's 24 bits and keeps its low byte, so earlier draws
 * still influence the sequence.
 */
#include <cstdint>

#include "machine/numbers.h"
#include "machine/services.h"

namespace vs {

void reseedRandom(Machine& m, double x) {
  const auto bits = bitCast<uint64_t>(x);
  const auto mixed = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFFu);
  m.randomSeed = (m.randomSeed & 0xFFu) | (mixed << 8);
}

}  // namespace vs
