// The player's name on the board: 1 to 16 characters of valid UTF-8, each a
// letter (with its marks), a digit, a punctuation mark or an inner space.
#pragma once

#include <string>
#include <string_view>

namespace vs::service {

constexpr size_t kMaxNameCharacters = 16;

// Why `name` cannot stand on the board, or "" when it can.
std::string nameRefusal(std::string_view name);

}  // namespace vs::service
