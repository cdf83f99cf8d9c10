/*
 * Turns SDL key codes into entries for the game's key queue, or into commands for a run being
 * watched. The two translations keep no state and overlap: Space is a typed key in one and a pause
 * in the other, so the caller must choose which to ask. An empty result means the key has no
 * meaning there.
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
  // Counts on f1 to f10 being consecutive in FixedKey, as they are in SDL: F5 is f1 + 4. F11 falls
  // outside the range and gives nothing.
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return static_cast<FixedKey>(static_cast<int>(FixedKey::f1) + (key - SDLK_F1));
  return std::nullopt;
}

}  // namespace

std::optional<KeyEntry> fixedKeyEntry(SDL_Keycode key, uint16_t modifiers) {
  // Fixed keys come first, so Ctrl with Enter still gives plain Enter's entry.
  if (const auto fixed = fixedKeyOf(key)) return entryOf(*fixed);
  // SDL's letter codes are lowercase ASCII whatever Shift does, so the cast to char loses nothing;
  // either Ctrl key matches.
  if ((modifiers & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
    return controlEntry(static_cast<char>(key));
  }
  return std::nullopt;
}

std::optional<WatchKey> watchKeyOf(const SDL_Keysym& sym) {
  // Only the key code counts, not sym.mod, so = speeds up with or without Shift.
  switch (sym.sym) {
    case SDLK_SPACE:
      return WatchKey::pause;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS:  // the key that types + with shift
      return WatchKey::faster;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return WatchKey::slower;
    case SDLK_RIGHT:
      return WatchKey::forward5s;
    case SDLK_LEFT:
      return WatchKey::back5s;
    case SDLK_PAGEUP:
      return WatchKey::forward30s;
    case SDLK_PAGEDOWN:
      return WatchKey::back30s;
    case SDLK_HOME:
      return WatchKey::toStart;
    case SDLK_END:
      return WatchKey::toEnd;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      return WatchKey::step;
    case SDLK_ESCAPE:
      return WatchKey::leave;
    default:
      return std::nullopt;
  }
}

}  // namespace vs
