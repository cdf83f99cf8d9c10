// The player's input in the window: keys (with the game's repeats and the
// text they type), game controllers and the keys the player bound. What is a
// game key is handed on as a key entry; what belongs to the window itself
// (fullscreen, pause, sound, screenshot, skipping the title, the list of
// keys, and the closing screen's own keys: playing again, sending the score)
// as a command.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "machine/keyboard.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"

namespace vs {

enum class WindowCommand {
  fullscreen,
  pause,
  mute,
  louder,
  quieter,
  screenshot,
  skipTitle,
  keyList,    // F1: the whole list of keys shows, or (any key) goes
  playAgain,  // N at the closing screen
  sendScore,  // U at the closing screen, while sending is offered
};

// The keys the window owns at the closing screen, besides the game's own
// Enter, which leaves: N plays again. `small`: the key types a small letter.
std::optional<WindowCommand> closingCommandOf(SDL_Keycode key, bool small);

class WindowInput {
 public:
  // What the window is doing, which decides what a key means.
  struct Mode {
    bool watching = false;  // a run watched: the keys steer the watching
    bool skipping = false;  // the title skipped on virtual time: no key counts
    bool paused = false;    // no key reaches the game
    bool titleRunning = true;
    bool closing = false;    // the closing screen waits for its key
    bool listShown = false;  // the whole list of keys shows: the next key takes it away
    bool sendOffered = false;  // the closing screen offers to send the score (U)
  };
  struct Hooks {
    std::function<void(KeyEntry)> gameKey;  // a key entry for the game
    std::function<void(WindowCommand)> command;
    std::function<void(const SDL_Keysym&)> watchKey;  // a key pressed while watching
    std::function<void()> pressed;  // a key (not F1, not a modifier) or a button pressed
  };
  // `bindings`: keys (SDL key codes) entering a game key besides their own.
  WindowInput(const GameClock& clock, std::vector<std::pair<SDL_Keycode, KeyEntry>> bindings,
              Hooks hooks);
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // Takes a key, text or controller event; false for any other.
  bool handle(const SDL_Event& e, const Mode& mode);
  // Hands on the repeats due by now; when the next falls due (nanoseconds
  // of the game clock), if a key repeats.
  void emitDueRepeats();
  std::optional<int64_t> nextRepeatNanos() const { return repeater_.nextDue(); }
  // No key repeats any more (away from the window, paused, skipping).
  void releaseAll();
  // The keys SDL believes held are forgotten too (after keys were dropped).
  void forgetHeld();
  bool hasPads() const { return !pads_.empty(); }

 private:
  void keyDown(const SDL_KeyboardEvent& k, const Mode& mode);
  std::optional<WindowCommand> commandOf(const SDL_Keysym& sym, const Mode& mode) const;
  void gameKeyDown(int key, KeyEntry entry);
  void text(const char* text, const Mode& mode);
  void pad(const SDL_Event& e, const Mode& mode);

  const GameClock& clock_;
  std::vector<std::pair<SDL_Keycode, KeyEntry>> bindings_;
  Hooks hooks_;
  KeyRepeater repeater_;
  // The key pressed last, whose text (if it types any) is still to come.
  struct PendingText {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool swallow = false;  // its entry came from the key itself, or it is a repeat
    int64_t nanos = 0;
  };
  PendingText pending_;
  // Game controllers, by instance id, with the stick's direction on each axis.
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    int stickX = 0, stickY = 0;
  };
  std::vector<Pad> pads_;
};

}  // namespace vs
