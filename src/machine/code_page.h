// Code page 437, the character set of the screen's glyphs and of every text
// the game keeps, against Unicode: the one table for the keys typed into the
// window and the texts the runner writes as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vs {

// The Unicode code point a byte stands for; bytes below 0x80 are ASCII,
// control codes included.
uint32_t codePointOfCp437(uint8_t byte);

// The byte of a Unicode code point, 0 when code page 437 has none.
uint8_t cp437Byte(uint32_t codePoint);

// A code page 437 byte string as UTF-8.
std::string cp437ToUtf8(std::string_view text);

}  // namespace vs
