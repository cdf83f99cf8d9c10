// From typed text to entries of the game's key queue: code page 437 and
// UTF-8, shared by every interactive platform.
#pragma once

#include <cstdint>
#include <string>

#include "machine/code_page.h"
#include "machine/keyboard.h"

namespace vs {

// The entry of a key without a character: code 0 and its scan code.
inline KeyEntry scanKey(int scan) {
  return KeyEntry{0, static_cast<char>(scan)};
}

// The keys whose entry is fixed, whatever text they type: Enter, Esc, Space,
// Backspace and Tab by their codes, the keys without a character as code 0
// and their scan code. Each platform maps its own key names onto these.
enum class FixedKey {
  enter,
  escape,
  space,
  backspace,
  tab,
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f12,
};
KeyEntry entryOf(FixedKey key);
// Ctrl with a letter (a..z): its control code.
inline KeyEntry controlEntry(char letter) {
  return KeyEntry{static_cast<char>(letter - 'a' + 1), 0};
}

// Calls `each` with the entry of every character of UTF-8 `text` that code
// page 437 has (others, and control characters, are left out).
template <typename F>
void forEachTextEntry(const char* text, F each);

// Decodes one code point of UTF-8 text at `p`, advancing it; returns
// 0xFFFD for a malformed sequence.
uint32_t nextCodePoint(const char*& p);

// UTF-8 text as code page 437 bytes, for the window's glyphs; a character
// that code page 437 lacks becomes '?'.
std::string utf8ToCp437(const char* text);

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
