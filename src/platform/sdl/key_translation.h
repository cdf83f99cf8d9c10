// From the window's keyboard events to entries of the game's key queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "display/keyboard.h"

namespace vs {

// The entry of a key whose entry is fixed, whatever text it types: Enter,
// Esc, Space, Backspace and Tab by their codes, Ctrl with a letter by its
// control code, and the keys without a character (arrows, Home, End, PgUp,
// PgDn, Ins, Del, F1..F10, F12) as code 0 and their scan code. nullopt for
// every other key: its character, if any, arrives as text.
std::optional<KeyEntry> fixedKeyEntry(SDL_Keycode key, uint16_t modifiers);

// The code page 437 byte of a Unicode code point, 0 when it has none.
uint8_t cp437Byte(uint32_t codePoint);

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
