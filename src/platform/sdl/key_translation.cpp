/*
 * Turns an SDL keycode into a key queue entry, trying the table of fixed keys first and Ctrl with
 * a letter second.
 */
#include "platform/sdl/key_translation.h"

namespace vs {

namespace {

std::optional<FixedKey> fixedKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return FixedKey::enter;
    case SDLK_ESCAPE:
      return FixedKey::escape;
    case SDLK_SPACE:
      return FixedKey::space;
    case SDLK_BACKSPACE:
      return FixedKey::backspace;
    case SDLK_TAB:
      return FixedKey::tab;
    case SDLK_UP:
      return FixedKey::up;
    case SDLK_DOWN:
      return FixedKey::down;
    case SDLK_LEFT:
      return FixedKey::left;
    case SDLK_RIGHT:
      return FixedKey::right;
    case SDLK_HOME:
      return FixedKey::home;
    case SDLK_END:
      return FixedKey::end;
    case SDLK_PAGEUP:
      return FixedKey::pageUp;
    case SDLK_PAGEDOWN:
      return FixedKey::pageDown;
    case SDLK_INSERT:
      return FixedKey::insert;
    case SDLK_DELETE:
      return FixedKey::del;
    case SDLK_F12:
      return FixedKey::f12;
    default:
      break;
  }
  // Needs f1 to f10 to be consecutive in FixedKey, as they are in SDL: SDLK_F3 lies 2 past SDLK_F1
  // and becomes f1 + 2. F11 is outside the range and gives nullopt.
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return static_cast<FixedKey>(static_cast<int>(FixedKey::f1) + (key - SDLK_F1));
  return std::nullopt;
}

}  // namespace

std::optional<KeyEntry> fixedKeyEntry(SDL_Keycode key, uint16_t modifiers) {
  if (const auto fixed = fixedKeyOf(key)) return entryOf(*fixed);
  // SDL's letter keycodes are the lower-case ASCII codes even with Shift held, so this range
  // covers both cases and the cast loses nothing.
  if ((modifiers & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
    return controlEntry(static_cast<char>(key));
  }
  return std::nullopt;
}

}  // namespace vs
