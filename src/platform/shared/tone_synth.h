// The speaker: square-wave tones rendered as band-limited samples (the sum
// of the square's odd harmonics below half the sample rate, so nothing folds
// back), placed to the sample on the timeline of the timer's cycles. Not
// thread-safe: the audio output locks around it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vs {

class ToneSynth {
 public:
  static constexpr float kAmplitude = 0.25f;

  explicit ToneSynth(int sampleRate);

  // The cycle at which sample 0 of the stream sounds.
  void setOrigin(int64_t cycle) { origin_ = cycle; }
  int64_t origin() const { return origin_; }
  // floor((cycle - origin) * sampleRate / 1193182).
  int64_t sampleAt(int64_t cycle) const;

  // Sounds `frequency` Hz from cycle `start` to `end`. Like the speaker it
  // models, it sounds one tone at a time: a tone cuts short any tone that
  // would still sound at its start and replaces those queued after it.
  void queue(int frequency, int64_t start, int64_t end);
  // Silences every tone, sounding or queued.
  void stop() { tones_.clear(); }
  // Nothing sounds or waits to sound from the next sample on.
  bool idle() const { return tones_.empty(); }
  // Samples rendered since the last tone queued ended (0 while tones are due).
  int64_t silentSamples() const { return idle() ? std::max<int64_t>(position_ - lastEnd_, 0) : 0; }

  // A new stream, silent: the next sample rendered is its first (sample 0).
  void restart() {
    tones_.clear();
    position_ = lastEnd_ = 0;
  }
  // Aims the stream so that `cycle` sounds `leadSamples` after the next
  // sample to be rendered.
  void aim(int64_t cycle, int64_t leadSamples);
  // How a live stream keeps a tone's start within reach: after a silence of
  // `silenceSamples`, a tone that would start outside [least, most] samples
  // ahead of the next one rendered re-aims the stream at `lead`, so that
  // tones following one another stay joined.
  struct Lead {
    int64_t lead, least, most, silenceSamples;
  };
  void reaimAfterSilence(int64_t cycle, const Lead& lead);

  // The next sample to be rendered.
  int64_t position() const { return position_; }
  // The sample after the last tone queued.
  int64_t lastEnd() const { return lastEnd_; }
  // Renders the next `count` samples.
  void render(float* out, int count);

 private:
  struct Tone {
    int64_t start, end;  // samples, end exclusive
    double cyclesPerSample;
    int harmonics;  // odd harmonics below half the sample rate
  };
  float sampleOf(const Tone& t, int64_t n) const;

  int sampleRate_;
  int64_t origin_ = 0;
  int64_t position_ = 0;
  int64_t lastEnd_ = 0;
  std::vector<Tone> tones_;  // by start, not overlapping
};

}  // namespace vs
