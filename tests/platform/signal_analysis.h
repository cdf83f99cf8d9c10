// Measurements of rendered sound for the tests: the magnitude of one
// frequency in a stretch of samples, and where a stretch is silent.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace vs::testing {

// Magnitude of `frequency` in samples [first, end) (Goertzel, Hann window),
// normalised so that a sine of amplitude a gives about a / 2.
inline double magnitudeAt(const std::vector<float>& s, size_t first, size_t end, double frequency,
                          double sampleRate) {
  const size_t n = end - first;
  const double w = 2 * std::numbers::pi * frequency / sampleRate;
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                             static_cast<double>(n));
    const double v = s[first + i] * hann;
    re += v * std::cos(w * static_cast<double>(i));
    im -= v * std::sin(w * static_cast<double>(i));
  }
  return std::sqrt(re * re + im * im) / static_cast<double>(n) * 2;
}

// The candidate whose magnitude in [first, end) is largest.
inline double strongestOf(const std::vector<float>& s, size_t first, size_t end,
                          const std::vector<double>& candidates, double sampleRate) {
  double best = 0, bestMagnitude = -1;
  for (double f : candidates) {
    const double m = magnitudeAt(s, first, end, f, sampleRate);
    if (m > bestMagnitude) best = f, bestMagnitude = m;
  }
  return best;
}

inline bool silent(const std::vector<float>& s, size_t first, size_t end) {
  for (size_t i = first; i < end && i < s.size(); ++i) {
    if (s[i] != 0.0f) return false;
  }
  return true;
}

inline double mean(const std::vector<float>& s, size_t first, size_t end) {
  double sum = 0;
  for (size_t i = first; i < end; ++i) sum += s[i];
  return sum / static_cast<double>(end - first);
}

}  // namespace vs::testing
