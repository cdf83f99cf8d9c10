/*
 * Maps fixed keys to entries of the game's key queue, and decodes UTF-8 one code point at a time
 * to turn text into code page 437 bytes. utf8ToCp437() drives nextCodePoint() until the
 * terminator, giving one byte for each decoded code point, so the result's size is its length in
 * glyphs.
 */
#include "platform/shared/key_text.h"

namespace vs {

KeyEntry entryOf(FixedKey key) {
  switch (key) {
    case FixedKey::enter:
      return KeyEntry{13, 0};
    case FixedKey::escape:
      return KeyEntry{27, 0};
    case FixedKey::space:
      return KeyEntry{32, 0};
    case FixedKey::backspace:
      return KeyEntry{8, 0};
    case FixedKey::tab:
      return KeyEntry{9, 0};
    case FixedKey::up:
      return scanKey(scan::kUp);
    case FixedKey::down:
      return scanKey(scan::kDown);
    case FixedKey::left:
      return scanKey(scan::kLeft);
    case FixedKey::right:
      return scanKey(scan::kRight);
    case FixedKey::home:
      return scanKey(scan::kHome);
    case FixedKey::end:
      return scanKey(scan::kEnd);
    case FixedKey::pageUp:
      return scanKey(scan::kPageUp);
    case FixedKey::pageDown:
      return scanKey(scan::kPageDown);
    case FixedKey::insert:
      return scanKey(scan::kInsert);
    case FixedKey::del:
      return scanKey(scan::kDelete);
    // Needs its own case: it follows f10 directly in FixedKey, so the sum below would give kF1 +
    // 10.
    case FixedKey::f12:
      return scanKey(0x86);
    default:
      // Relies on f1 to f10 being consecutive in FixedKey: f4 gives kF1 + 3. A new key without a
      // case of its own would land here too.
      return scanKey(scan::kF1 + (static_cast<int>(key) - static_cast<int>(FixedKey::f1)));
  }
}

// `p` must not be at the terminator, as the first byte is always consumed. The bytes C2 B7 give 2
// << 6 | 0x37 = 0xB7.
uint32_t nextCodePoint(const char*& p) {
  const auto lead = static_cast<uint8_t>(*p++);
  int extra = 0;
  uint32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<uint8_t>(*p);
    // The terminator is no continuation byte either, so a sequence cut short by the end of the
    // text does not run past it.
    if ((next & 0xC0) != 0x80) return 0xFFFD;  // stops before the offending byte
    cp = cp << 6 | (next & 0x3F);
    ++p;
  }
  return cp;
}

std::string utf8ToCp437(const char* text) {
  std::string bytes;
  const char* p = text;
  while (*p != '\0') {
    const uint32_t cp = nextCodePoint(p);
    const uint8_t byte = cp437Byte(cp);
    bytes += byte != 0 ? static_cast<char>(byte) : '?';
  }
  return bytes;
}

}  // namespace vs
