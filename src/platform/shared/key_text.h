// From typed text to entries of the game's key queue: code page 437 and
// UTF-8, shared by every interactive platform.
#pragma once

#include <cstdint>

#include "display/code_page.h"
#include "display/keyboard.h"

namespace vs {

// The entry of a key without a character: code 0 and its scan code.
inline KeyEntry scanKey(int scan) {
  return KeyEntry{0, static_cast<char>(scan)};
}

// Calls `each` with the entry of every character of UTF-8 `text` that code
// page 437 has (others, and control characters, are left out).
template <typename F>
void forEachTextEntry(const char* text, F each);

// Decodes one code point of UTF-8 text at `p`, advancing it; returns
// 0xFFFD for a malformed sequence.
uint32_t nextCodePoint(const char*& p);

template <typename F>
void forEachTextEntry(const char* text, F each) {
  const char* p = text;
  while (*p != '\0') {
    const uint32_t cp = nextCodePoint(p);
    const uint8_t byte = cp437Byte(cp);
    if (byte >= 32 && byte != 127) each(KeyEntry{static_cast<char>(byte), 0});
  }
}

}  // namespace vs
