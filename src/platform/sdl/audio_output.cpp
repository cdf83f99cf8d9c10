#include "platform/sdl/audio_output.h"

#include <algorithm>

#include "machine/platform.h"
#include "platform/sdl/quiet_standard_error.h"

namespace vs {

bool AudioOutput::startSubsystem(std::string& failure) {
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  failure = SDL_GetError();
  return false;
}

std::unique_ptr<AudioOutput> AudioOutput::open(const GameClock& clock, std::string& failure) {
  std::unique_ptr<AudioOutput> out(new AudioOutput());
  if (!out->openDevice(failure)) return nullptr;
  out->synth_.aim(clock.now(), kLead);
  // Parked from the start: the first tone opens the device again.
  out->park();
  return out;
}

bool AudioOutput::openDevice(std::string& failure) {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioOutput::fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  {
    QuietStandardError quiet;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) {
    failure = SDL_GetError();
    if (failure.empty()) failure = "SDL gave no reason";
    return false;
  }
  parked_ = false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::park() {
  if (parked_) return;
  SDL_CloseAudioDevice(device_);  // its thread ends: the stream stands on its sample
  parked_ = true;
}

AudioOutput::~AudioOutput() {
  if (!parked_) SDL_CloseAudioDevice(device_);
}

// While parked no audio thread runs.
void AudioOutput::lock() {
  if (!parked_) SDL_LockAudioDevice(device_);
}

void AudioOutput::unlock() {
  if (!parked_) SDL_UnlockAudioDevice(device_);
}

int64_t AudioOutput::parkIfSilent() {
  if (parked_) return 0;
  lock();
  const bool silent = synth_.idle() && synth_.silentSamples() >= kSilence;
  const int64_t left = synth_.idle() ? kSilence - synth_.silentSamples()
                                     : synth_.lastEnd() + kSilence - synth_.position();
  unlock();
  if (silent) {
    park();
    return 0;
  }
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
// the game's clock does.
bool AudioOutput::hold(bool on) {
  if (on) {
    park();
    return true;
  }
  if (!parked_ || synth_.idle()) return true;  // silent: parked until the next tone
  std::string failure;
  return openDevice(failure);
}

bool AudioOutput::queueTone(int frequency, int64_t start, int64_t end) {
  lock();
  if (parked_) {
    // A new stream on the device opened again, the tone at the usual lead
    // after its first sample.
    synth_.restart();
    synth_.aim(start, kLead);
  } else {
    // Aimed at the tone's own start, not at the clock: the game's time
    // stands still while it works, so a tone may be queued for a moment
    // just past.
    synth_.reaimAfterSilence(start, {kLead, kMinLead, kMaxLead, kSilence});
  }
  synth_.queue(frequency, start, end);
  unlock();
  if (!parked_) return true;
  std::string failure;
  return openDevice(failure);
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
