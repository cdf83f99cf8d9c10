#include "platform/sdl/window_sound.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sdl/window_stop_signals.h"

namespace vs {

WindowSound::WindowSound(const GameClock& clock, int volume, bool muted)
    : clock_(clock), volume_(std::clamp(volume, 0, kVolumeSteps)), muted_(muted) {}

void WindowSound::start() {
  if (started_) return;
  started_ = true;
  std::string cause;
  {
    // SDL's audio thread leaves the stop signals to the thread that waits.
    const StopSignalsElsewhere notOnTheSoundThread;
    if (AudioOutput::startSubsystem(cause)) out_ = AudioOutput::open(clock_, cause);
  }
  if (out_ == nullptr) {
    std::fprintf(stderr, "voidskimmer: no sound device (%s), playing silently\n", cause.c_str());
    return;
  }
  applyGain();
  if (held_) out_->hold(true);
}

void WindowSound::lost() {
  out_.reset();
  std::fprintf(stderr, "voidskimmer: the sound device was lost, playing on silently\n");
}

void WindowSound::queueTone(int frequency, int64_t start, int64_t end) {
  this->start();
  if (out_ == nullptr) return;
  const StopSignalsElsewhere notOnTheSoundThread;
  if (!out_->queueTone(frequency, start, end)) lost();
}

void WindowSound::stopTones() {
  if (out_ != nullptr) out_->stopTones();
}

void WindowSound::hold(bool on) {
  held_ = on;
  if (out_ == nullptr) return;
  const StopSignalsElsewhere notOnTheSoundThread;
  if (!out_->hold(on)) lost();
}

std::optional<std::chrono::steady_clock::time_point> WindowSound::parkIfSilent() {
  if (out_ == nullptr) return std::nullopt;
  const int64_t left = out_->parkIfSilent();
  if (left == 0) return std::nullopt;
  // The stream moves a buffer at a time: looked at again no sooner.
  const int64_t samples = std::max<int64_t>(left, AudioOutput::kBufferSamples);
  return std::chrono::steady_clock::now() +
         std::chrono::microseconds(samples * 1'000'000 / AudioOutput::kSampleRate);
}

void WindowSound::deviceRemoved(SDL_AudioDeviceID device) {
  if (out_ != nullptr && !out_->parked() && device == out_->device()) lost();
}

void WindowSound::applyGain() {
  if (out_ == nullptr) return;
  // Loudness by steps the ear hears as even: the square of the step.
  const float share = static_cast<float>(volume_) / kVolumeSteps;
  out_->setGain(muted_ ? 0.0f : share * share);
}

void WindowSound::changeVolume(int step) {
  // The sound stays off while muted: the steps set it for when M turns it on.
  volume_ = std::clamp(volume_ + step, 0, kVolumeSteps);
  applyGain();
}

void WindowSound::toggleMute() {
  muted_ = !muted_;
  applyGain();
}

std::optional<int64_t> WindowSound::originCycle() {
  if (out_ == nullptr) return std::nullopt;
  return out_->originCycle();
}

}  // namespace vs
