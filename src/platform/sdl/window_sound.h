// The window's sound: the device opened once the first picture shows (or at
// a tone before that), its loudness in even steps, and the game playing on
// silently, with one line, where there is no device or it is lost.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/sdl/audio_output.h"
#include "platform/shared/game_clock.h"

namespace vs {

class WindowSound {
 public:
  static constexpr int kVolumeSteps = 10;

  WindowSound(const GameClock& clock, int volume, bool muted);

  // Opens the device, once.
  void start();
  void queueTone(int frequency, int64_t start, int64_t end);
  void stopTones();
  // The stream stands on its sample while the game's time does.
  void hold(bool on);
  // Parks the stream after a silence; the moment to look again, if the
  // stream still runs.
  std::optional<std::chrono::steady_clock::time_point> parkIfSilent();
  // The device was removed (an SDL_AUDIODEVICEREMOVED of it).
  void deviceRemoved(SDL_AudioDeviceID device);

  // One step louder or quieter (which turns the sound on), or on and off.
  void changeVolume(int step);
  void toggleMute();
  int volume() const { return volume_; }
  bool muted() const { return muted_; }

  std::optional<int64_t> originCycle();
  bool parked() const { return out_ != nullptr && out_->parked(); }

 private:
  void applyGain();
  void lost();

  const GameClock& clock_;
  std::unique_ptr<AudioOutput> out_;
  bool started_ = false;
  bool held_ = false;
  int volume_;
  bool muted_;
};

}  // namespace vs
