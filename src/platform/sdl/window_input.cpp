#include "platform/sdl/window_input.h"

#include <algorithm>

#include "platform/sdl/key_translation.h"
#include "platform/shared/key_text.h"

namespace vs {

namespace {

// Past this share of its travel, the left stick counts as pressed.
constexpr int kStickDeadZone = 13000;
// Repeats of controller buttons are told apart from keys' by this offset.
constexpr int kPadKeys = 0x10000;

bool isModifier(SDL_Scancode s) {
  return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_MODE ||
         s == SDL_SCANCODE_CAPSLOCK || s == SDL_SCANCODE_NUMLOCKCLEAR;
}

// The modifier state of a modifier key, or 0.
uint16_t modifierOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL:
      return KMOD_LCTRL;
    case SDLK_RCTRL:
      return KMOD_RCTRL;
    case SDLK_LSHIFT:
      return KMOD_LSHIFT;
    case SDLK_RSHIFT:
      return KMOD_RSHIFT;
    case SDLK_LALT:
      return KMOD_LALT;
    case SDLK_RALT:
      return KMOD_RALT;
    case SDLK_LGUI:
      return KMOD_LGUI;
    case SDLK_RGUI:
      return KMOD_RGUI;
    default:
      return 0;
  }
}

}  // namespace

std::optional<WindowCommand> closingCommandOf(SDL_Keycode key, bool small) {
  if (key == SDLK_n && small) return WindowCommand::playAgain;
  return std::nullopt;
}

WindowInput::WindowInput(const GameClock& clock,
                         std::vector<std::pair<SDL_Keycode, KeyEntry>> bindings, Hooks hooks)
    : clock_(clock), bindings_(std::move(bindings)), hooks_(std::move(hooks)) {}

WindowInput::~WindowInput() {
  for (const Pad& p : pads_) SDL_GameControllerClose(p.controller);
}

void WindowInput::releaseAll() {
  repeater_.releaseAll();
  pending_ = {};
}

void WindowInput::forgetHeld() {
  SDL_ResetKeyboard();
  releaseAll();
}

void WindowInput::emitDueRepeats() {
  repeater_.emitDue(clock_.nanosNow(), [this](KeyEntry e) { hooks_.gameKey(e); });
}

bool WindowInput::handle(const SDL_Event& e, const Mode& mode) {
  switch (e.type) {
    case SDL_KEYDOWN:
      keyDown(e.key, mode);
      return true;
    case SDL_KEYUP:
      repeater_.release(e.key.keysym.scancode);
      return true;
    case SDL_TEXTINPUT:
      text(e.text.text, mode);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      pad(e, mode);
      return true;
    default:
      return false;
  }
}

// The keys the window keeps for itself: fullscreen, pause, sound,
// screenshot, skipping the title, the list of keys, and the closing
// screen's (playing again, sending the score). Letters only when they type
// small letters: the capitals belong to the game.
std::optional<WindowCommand> WindowInput::commandOf(const SDL_Keysym& sym, const Mode& mode) const {
  const bool plain = (sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
  const bool shift = (sym.mod & KMOD_SHIFT) != 0;
  const bool small = plain && shift == ((sym.mod & KMOD_CAPS) != 0);
  const bool enter = sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER;
  if ((enter && (sym.mod & KMOD_ALT) != 0) || sym.sym == SDLK_F11) return WindowCommand::fullscreen;
  if (sym.sym == SDLK_F12 && !mode.skipping) return WindowCommand::screenshot;
  if (sym.sym == SDLK_m && small && !mode.skipping) return WindowCommand::mute;
  if (sym.sym == SDLK_F1 && !mode.skipping) return WindowCommand::keyList;
  if (mode.watching || mode.skipping) return std::nullopt;
  if (mode.closing) {
    if (const auto c = closingCommandOf(sym.sym, small)) return c;
  }
  if (sym.sym == SDLK_PAUSE || (sym.sym == SDLK_p && small)) return WindowCommand::pause;
  if ((sym.sym == SDLK_MINUS && plain && !shift) || sym.sym == SDLK_KP_MINUS)
    return WindowCommand::quieter;
  if ((sym.sym == SDLK_EQUALS && plain) || sym.sym == SDLK_PLUS || sym.sym == SDLK_KP_PLUS)
    return WindowCommand::louder;
  if (sym.sym == SDLK_TAB && plain && mode.titleRunning && !mode.paused)
    return WindowCommand::skipTitle;
  if (sym.sym == SDLK_u && small && mode.sendOffered && !mode.paused)
    return WindowCommand::sendScore;
  return std::nullopt;
}

void WindowInput::gameKeyDown(int key, KeyEntry entry) {
  repeater_.releaseAll();  // the key pressed last is the one that repeats
  hooks_.gameKey(entry);
  repeater_.press(key, entry, clock_.nanosNow());
}

void WindowInput::keyDown(const SDL_KeyboardEvent& k, const Mode& mode) {
  // A modifier bound to a game key ("Left Ctrl" to fire) is that game key:
  // pressed, it enters it, and held, it makes no other key a combination.
  SDL_Keysym sym = k.keysym;
  bool isBound = false;
  for (const auto& binding : bindings_) {
    sym.mod = static_cast<uint16_t>(sym.mod & ~modifierOf(binding.first));
    isBound = isBound || binding.first == sym.sym;
  }
  if (mode.listShown && k.repeat == 0 && !isModifier(sym.scancode)) {
    // The list of keys shows until the next key, which goes no further.
    hooks_.command(WindowCommand::keyList);
    pending_ = {sym.scancode, true, 0};
    return;
  }
  if (k.repeat == 0 && !isModifier(sym.scancode) && sym.sym != SDLK_F1) hooks_.pressed();
  if (mode.watching && k.repeat == 0 && sym.sym != SDLK_F1) hooks_.watchKey(sym);
  if (k.repeat != 0) {
    // The window makes its own repeats; the system's, and their text, are ignored.
    pending_ = {sym.scancode, true, 0};
    return;
  }
  if (isModifier(sym.scancode) && !isBound) return;
  if (const auto c = commandOf(sym, mode)) {
    hooks_.command(*c);
    pending_ = {sym.scancode, true, 0};
    return;
  }
  // Watching, skipping or paused: every other key is the window's, or waits.
  if (mode.watching || mode.skipping || mode.paused) {
    pending_ = {sym.scancode, true, 0};
    return;
  }
  const int64_t t = clock_.nanosNow();
  std::optional<KeyEntry> entry = fixedKeyEntry(sym.sym, sym.mod);
  if ((sym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
    for (const auto& [key, bound] : bindings_) {
      if (key == sym.sym) entry = bound;
    }
  }
  if (entry) {
    gameKeyDown(sym.scancode, *entry);
    pending_ = {sym.scancode, true, t};
  } else {
    repeater_.releaseAll();
    pending_ = {sym.scancode, false, t};
  }
}

void WindowInput::text(const char* text, const Mode& mode) {
  if (mode.watching) return;
  if (mode.paused || mode.skipping) {
    pending_ = {};
    return;
  }
  const PendingText from = pending_;
  pending_ = {};
  if (from.key != SDL_SCANCODE_UNKNOWN && from.swallow) return;
  int count = 0;
  KeyEntry last;
  forEachTextEntry(text, [&](KeyEntry e) {
    hooks_.gameKey(e);
    last = e;
    ++count;
  });
  // The key that typed a single character repeats it.
  if (from.key != SDL_SCANCODE_UNKNOWN && count == 1) repeater_.press(from.key, last, from.nanos);
}

// Controllers: the d-pad and the left stick are the arrows, the south
// button fires, start is Enter and back is Esc.
void WindowInput::pad(const SDL_Event& e, const Mode& mode) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      const bool known =
          std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
      if (known) {
        SDL_GameControllerClose(c);
      } else {
        pads_.push_back({id, c});
      }
    }
    return;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    const auto gone = std::find_if(pads_.begin(), pads_.end(),
                                   [&](const Pad& p) { return p.id == e.cdevice.which; });
    if (gone != pads_.end()) {
      for (int b = 0; b < 64; ++b) repeater_.release(kPadKeys + gone->id * 64 + b);
      SDL_GameControllerClose(gone->controller);
      pads_.erase(gone);
    }
    return;
  }
  const auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) {
    return p.id == (e.type == SDL_CONTROLLERAXISMOTION ? e.caxis.which : e.cbutton.which);
  });
  if (pad == pads_.end()) return;
  const bool ignored = mode.paused || mode.skipping || mode.watching;
  const int base = kPadKeys + pad->id * 64;
  if (e.type == SDL_CONTROLLERAXISMOTION) {
    const bool across = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!across && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    const int v = e.caxis.value;
    const int direction = v < -kStickDeadZone ? -1 : v > kStickDeadZone ? 1 : 0;
    int& held = across ? pad->stickX : pad->stickY;
    if (direction == held) return;
    // Stick directions repeat as buttons 40..43 would.
    const auto keyOf = [&](int d) { return base + 40 + (across ? 0 : 2) + (d > 0 ? 1 : 0); };
    if (held != 0) repeater_.release(keyOf(held));
    held = direction;
    if (direction == 0 || ignored) return;
    const int scan = across ? (direction < 0 ? scan::kLeft : scan::kRight)
                            : (direction < 0 ? scan::kUp : scan::kDown);
    gameKeyDown(keyOf(direction), scanKey(scan));
    return;
  }
  const int key = base + e.cbutton.button;
  if (e.type == SDL_CONTROLLERBUTTONUP) {
    repeater_.release(key);
    return;
  }
  if (mode.listShown) {
    hooks_.command(WindowCommand::keyList);  // the button takes the list away, and no more
    return;
  }
  hooks_.pressed();
  if (ignored) return;
  std::optional<KeyEntry> entry;
  switch (e.cbutton.button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      entry = scanKey(scan::kUp);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      entry = scanKey(scan::kDown);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      entry = scanKey(scan::kLeft);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      entry = scanKey(scan::kRight);
      break;
    case SDL_CONTROLLER_BUTTON_A:
      entry = KeyEntry{32, 0};
      break;
    case SDL_CONTROLLER_BUTTON_START:
      entry = KeyEntry{13, 0};
      break;
    case SDL_CONTROLLER_BUTTON_BACK:
      entry = KeyEntry{27, 0};
      break;
    default:
      break;
  }
  if (entry) gameKeyDown(key, *entry);
}

}  // namespace vs
