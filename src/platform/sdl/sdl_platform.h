// The platform of the player's window: SDL2 video, keyboard and audio, with
// the time of day carried on by the monotonic clock.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "display/platform.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/window_presenter.h"
#include "platform/shared/game_clock.h"
#include "platform/shared/key_repeat.h"

namespace vs {

class SdlPlatform : public Platform {
 public:
  // Opens the window and the sound device. Without a display it returns
  // null and `failure` names the cause; without a sound device it returns a
  // silent platform and `warning` names the cause. `drawing` chooses how the
  // window is drawn (tests try both ways).
  static std::unique_ptr<SdlPlatform> create(std::string& failure, std::string& warning,
                                             Drawing drawing = Drawing::automatic);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void attach(const DisplayState& display, KeyQueue& keys) override;
  int64_t now() override { return clock_.now(); }
  void wait(int64_t until, bool wakeOnKeyPress) override;
  void pollEvents() override;
  void queueTone(int frequency, int64_t start, int64_t end) override;
  void stopTones() override;

  // For tests: the window, and the cycle at which the sound stream's first
  // sample sounds (nullopt when silent).
  SDL_Window* window() const { return presenter_->window(); }
  bool drawsOnProcessor() const { return presenter_->drawsOnProcessor(); }
  std::optional<int64_t> audioOriginCycle();

 private:
  SdlPlatform() = default;
  void handle(const SDL_Event& e);
  void handleKeyDown(const SDL_KeyboardEvent& k);
  void handleText(const char* text);
  void emitDueRepeats();
  void showPointerAWhile();
  void hidePointerIfStill();
  void presentIfDue(int64_t until);
  void present();

  GameClock clock_;
  std::unique_ptr<WindowPresenter> presenter_;
  std::unique_ptr<AudioOutput> audio_;
  const DisplayState* display_ = nullptr;
  KeyQueue* keys_ = nullptr;
  KeyRepeater repeater_;
  std::chrono::steady_clock::time_point lastPresent_{};
  bool pointerShown_ = false;
  std::chrono::steady_clock::time_point hidePointerAt_{};

  // The key pressed last, whose text (if it types any) is still to come.
  struct PendingText {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool swallow = false;  // its entry came from the key itself, or it is a repeat
    int64_t nanos = 0;
  };
  PendingText pending_;
};

}  // namespace vs
