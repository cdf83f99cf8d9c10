#include "platform/sdl/audio_output.h"

#include <algorithm>

#include "display/platform.h"
#include "platform/sdl/quiet_standard_error.h"

namespace vs {

bool AudioOutput::startSubsystem(std::string& failure) {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  failure = SDL_GetError();
  return false;
}

std::unique_ptr<AudioOutput> AudioOutput::open(const GameClock& clock, std::string& failure) {
  std::unique_ptr<AudioOutput> out(new AudioOutput(0));
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioOutput::fill;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  {
    QuietStandardError quiet;
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (out->device_ == 0) {
    failure = SDL_GetError();
    return nullptr;
  }
  out->synth_.aim(clock.now(), kLead);
  // Parked from the start: the first tone re-aims the stream.
  SDL_LockAudioDevice(out->device_);
  out->parked_ = true;
  SDL_PauseAudioDevice(out->device_, 0);
  return out;
}

AudioOutput::AudioOutput(SDL_AudioDeviceID device) : device_(device) {}

AudioOutput::~AudioOutput() {
  if (device_ == 0) return;
  if (parked_) SDL_UnlockAudioDevice(device_);  // the audio thread must see the close
  SDL_CloseAudioDevice(device_);
}

// While parked the lock is already held.
void AudioOutput::lock() {
  if (!parked_) SDL_LockAudioDevice(device_);
}

void AudioOutput::unlock() {
  if (!parked_) SDL_UnlockAudioDevice(device_);
}

int64_t AudioOutput::parkIfSilent() {
  if (parked_) return 0;
  SDL_LockAudioDevice(device_);
  if (synth_.idle() && synth_.silentSamples() >= kSilence) {
    parked_ = true;  // keeps the lock
    return 0;
  }
  const int64_t left = synth_.idle() ? kSilence - synth_.silentSamples()
                                     : synth_.lastEnd() + kSilence - synth_.position();
  SDL_UnlockAudioDevice(device_);
  return std::max<int64_t>(left, 1);
}

void AudioOutput::fill(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  auto* samples = reinterpret_cast<float*>(stream);
  const int count = bytes / static_cast<int>(sizeof(float));
  out->synth_.render(samples, count);
  const float gain = out->gain_;
  if (gain != 1.0f) {
    for (int i = 0; i < count; ++i) samples[i] *= gain;
  }
}

// Held by parking: the stream stops on its sample and goes on from it, as
// the game's clock does (SDL's own pause would feed silence all the while).
void AudioOutput::hold(bool on) {
  if (on) {
    if (!parked_) SDL_LockAudioDevice(device_);
    parked_ = true;
    return;
  }
  if (!parked_ || synth_.idle()) return;  // silent: parked until the next tone
  parked_ = false;
  SDL_UnlockAudioDevice(device_);
}

void AudioOutput::reaimIfDrifted(int64_t start) {
  // Aimed at the tone's own start, not at the clock: the game's time stands
  // still while it works, so a tone may be queued for a moment just past.
  synth_.reaimAfterSilence(start, {kLead, kMinLead, kMaxLead, kSilence});
}

void AudioOutput::queueTone(int frequency, int64_t start, int64_t end) {
  lock();
  if (parked_) {
    // The stream stood still while the time went on: it starts again from
    // the sample where it stopped, the tone at the usual lead after it.
    synth_.aim(start, kLead);
  } else {
    reaimIfDrifted(start);
  }
  synth_.queue(frequency, start, end);
  unlock();
  if (parked_ && !synth_.idle()) {
    parked_ = false;
    SDL_UnlockAudioDevice(device_);
  }
}

void AudioOutput::stopTones() {
  lock();
  synth_.stop();
  unlock();
}

int64_t AudioOutput::originCycle() {
  lock();
  const int64_t origin = synth_.origin();
  unlock();
  return origin;
}

}  // namespace vs
