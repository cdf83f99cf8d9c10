#include "platform/sdl/key_translation.h"

#include <array>

namespace vs {

namespace {

// Unicode code points of code page 437's bytes 0x80..0xFF.
constexpr std::array<uint16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

KeyEntry scanKey(int scan) {
  return KeyEntry{0, static_cast<char>(scan)};
}

}  // namespace

std::optional<KeyEntry> fixedKeyEntry(SDL_Keycode key, uint16_t modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyEntry{13, 0};
    case SDLK_ESCAPE:
      return KeyEntry{27, 0};
    case SDLK_SPACE:
      return KeyEntry{32, 0};
    case SDLK_BACKSPACE:
      return KeyEntry{8, 0};
    case SDLK_TAB:
      return KeyEntry{9, 0};
    case SDLK_UP:
      return scanKey(scan::kUp);
    case SDLK_DOWN:
      return scanKey(scan::kDown);
    case SDLK_LEFT:
      return scanKey(scan::kLeft);
    case SDLK_RIGHT:
      return scanKey(scan::kRight);
    case SDLK_HOME:
      return scanKey(scan::kHome);
    case SDLK_END:
      return scanKey(scan::kEnd);
    case SDLK_PAGEUP:
      return scanKey(scan::kPageUp);
    case SDLK_PAGEDOWN:
      return scanKey(scan::kPageDown);
    case SDLK_INSERT:
      return scanKey(scan::kInsert);
    case SDLK_DELETE:
      return scanKey(scan::kDelete);
    case SDLK_F12:
      return scanKey(0x86);
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return scanKey(scan::kF1 + (key - SDLK_F1));
  if ((modifiers & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
    return KeyEntry{static_cast<char>(key - SDLK_a + 1), 0};
  }
  return std::nullopt;
}

uint8_t cp437Byte(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  for (size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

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
    if ((next & 0xC0) != 0x80) return 0xFFFD;  // stops before the offending byte
    cp = cp << 6 | (next & 0x3F);
    ++p;
  }
  return cp;
}

}  // namespace vs
