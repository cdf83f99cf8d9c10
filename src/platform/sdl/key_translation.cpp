#include "platform/sdl/key_translation.h"

namespace vs {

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

}  // namespace vs
