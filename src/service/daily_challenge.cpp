/*
 * Hashes a day's text to a tick from 0 to kTicksPerDay - 1, relying on unsigned multiplication
 * wrapping around.
 */
#include "service/daily_challenge.h"

#include "machine/platform.h"

namespace vs::service {

int64_t challengeStartTick(std::string_view day) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : day) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return static_cast<int64_t>(hash % static_cast<uint64_t>(kTicksPerDay));
}

}  // namespace vs::service
