#include "platform/shared/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/platform.h"

namespace vs {

namespace {

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ToneSynth::ToneSynth(int sampleRate) : sampleRate_(sampleRate) {
  tones_.reserve(64);
}

int64_t ToneSynth::sampleAt(int64_t cycle) const {
  // The products stay far below 2^63 for any stream shorter than a century.
  return floorDiv((cycle - origin_) * sampleRate_, kTimerHz);
}

void ToneSynth::aim(int64_t cycle, int64_t leadSamples) {
  setOrigin(cycle - (position_ + leadSamples) * kTimerHz / sampleRate_);
}

void ToneSynth::reaimAfterSilence(int64_t cycle, const Lead& lead) {
  if (silentSamples() < lead.silenceSamples) return;
  const int64_t ahead = sampleAt(cycle) - position_;
  if (ahead >= lead.least && ahead <= lead.most) return;
  aim(cycle, lead.lead);
}

void ToneSynth::queue(int frequency, int64_t start, int64_t end) {
  Tone t{sampleAt(start), sampleAt(end), 0, 0};
  if (t.end <= t.start || frequency <= 0) return;
  t.cyclesPerSample = static_cast<double>(frequency) / sampleRate_;
  // Odd harmonics k with k * frequency below half the sample rate.
  const int below = static_cast<int>((static_cast<int64_t>(sampleRate_) - 1) / (2 * frequency));
  t.harmonics = (below + 1) / 2;
  std::erase_if(tones_, [&](const Tone& o) { return o.start >= t.start; });
  for (Tone& o : tones_) o.end = std::min(o.end, t.start);
  if (t.harmonics > 0) tones_.push_back(t);
  lastEnd_ = t.end;
}

float ToneSynth::sampleOf(const Tone& t, int64_t n) const {
  // Evaluated at the middle of the sample, so that no sample of the tone
  // falls on a zero of the wave at its start.
  const double cycles = (static_cast<double>(n - t.start) + 0.5) * t.cyclesPerSample;
  const double theta = 2 * std::numbers::pi * (cycles - std::floor(cycles));
  const double s1 = std::sin(theta);
  const double twoCos2 = 2 * std::cos(2 * theta);
  // sin((k + 2) x) = 2 cos(2x) sin(k x) - sin((k - 2) x), over the odd k.
  double previous = -s1, current = s1, sum = s1;
  for (int i = 1; i < t.harmonics; ++i) {
    const double next = twoCos2 * current - previous;
    previous = current;
    current = next;
    sum += next / (2 * i + 1);
  }
  return static_cast<float>(sum * (4 / std::numbers::pi) * kAmplitude);
}

void ToneSynth::render(float* out, int count) {
  const int64_t first = position_;
  const int64_t last = first + count;
  std::fill(out, out + count, 0.0f);
  for (const Tone& t : tones_) {
    if (t.start >= last) break;
    const int64_t from = std::max(t.start, first);
    const int64_t to = std::min(t.end, last);
    for (int64_t n = from; n < to; ++n) out[n - first] = sampleOf(t, n);
  }
  position_ = last;
  std::erase_if(tones_, [&](const Tone& t) { return t.end <= position_; });
}

}  // namespace vs
