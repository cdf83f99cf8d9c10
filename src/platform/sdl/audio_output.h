// The sound device: 48 kHz mono, fed from a ToneSynth on SDL's audio thread
// in buffers of 256 samples (5.3 ms). While nothing sounds the stream is
// parked: the device is closed (a paused one still streams silence, its
// thread waking every buffer), and opened again at the next tone, the stream
// going on from the sample where it stopped, re-aimed at that tone.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/shared/game_clock.h"
#include "platform/shared/tone_synth.h"

namespace vs {

class AudioOutput {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kBufferSamples = 256;
  // How far ahead of the sample being rendered a tone is placed, in samples;
  // the stream is re-aimed at this lead for a tone's start whenever it has
  // drifted outside [kMinLead, kMaxLead] after a silence of kSilence (so
  // that tones following one another stay joined). The lead, 21 ms, is
  // the time the game has to queue each tone of a cue after the one before
  // has ended: on a busy machine its thread may wake that late.
  static constexpr int64_t kLead = 4 * kBufferSamples;
  static constexpr int64_t kMinLead = 2 * kBufferSamples;
  static constexpr int64_t kMaxLead = 8 * kBufferSamples;
  static constexpr int64_t kSilence = kSampleRate / 10;

  // Starts SDL's audio subsystem; on failure `failure` holds the cause.
  static bool startSubsystem(std::string& failure);
  // Opens the default sound device (SDL's audio subsystem must be up). On
  // failure returns null with the cause in `failure`.
  static std::unique_ptr<AudioOutput> open(const GameClock& clock, std::string& failure);
  ~AudioOutput();  // closes the device at once: a sounding tone is cut off
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // False if the device could not be opened again: the game plays on
  // silently.
  bool queueTone(int frequency, int64_t start, int64_t end);
  // Holds the stream where it is (while the game's clock stands still), or
  // lets it run on. False if the device could not be opened again.
  bool hold(bool on);
  // The loudness, 0 (silent) to 1 (full); the tones' timing is unchanged.
  void setGain(float gain) { gain_ = gain; }
  void stopTones();
  // Parks the stream once nothing has sounded for kSilence (from then on a
  // tone re-aims it in any case, so tones following one another stay
  // joined). Otherwise returns the samples the stream plays before it can
  // park, unless more tones come (0 once parked). Called from the thread
  // that queues the tones.
  int64_t parkIfSilent();
  bool parked() const { return parked_; }
  // The cycle at which the stream's first sample sounds (it moves only when
  // the stream is re-aimed).
  int64_t originCycle();
  SDL_AudioDeviceID device() const { return device_; }

 private:
  AudioOutput() = default;
  static void fill(void* self, Uint8* stream, int bytes);
  bool openDevice(std::string& failure);
  void park();
  void lock();
  void unlock();

  SDL_AudioDeviceID device_ = 0;
  bool parked_ = false;  // the device is closed, the stream stands on its sample
  ToneSynth synth_{kSampleRate};
  std::atomic<float> gain_{1.0f};
};

}  // namespace vs
