// From the window's keyboard events to entries of the game's key queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "machine/keyboard.h"
#include "platform/shared/key_text.h"
#include "platform/shared/run_watching.h"

namespace vs {

// The entry of a key whose entry is fixed, whatever text it types: Enter,
// Esc, Space, Backspace and Tab by their codes, Ctrl with a letter by its
// control code, and the keys without a character (arrows, Home, End, PgUp,
// PgDn, Ins, Del, F1..F10, F12) as code 0 and their scan code. nullopt for
// every other key: its character, if any, arrives as text.
std::optional<KeyEntry> fixedKeyEntry(SDL_Keycode key, uint16_t modifiers);

// What a key asks of the watching of a run (run_watching.h): Space pauses,
// + and - change the speed, Right, Left, PgUp, PgDn, Home and End seek, "."
// goes one tick on while paused, Esc leaves; nullopt for any other key.
std::optional<WatchKey> watchKeyOf(const SDL_Keysym& sym);

}  // namespace vs
