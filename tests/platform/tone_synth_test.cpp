#include "platform/shared/tone_synth.h"

#include <gtest/gtest.h>

#include "machine/platform.h"
#include "signal_analysis.h"

namespace vs {
namespace {

using testing::magnitudeAt;
using testing::silent;

constexpr int kRate = 48000;

std::vector<float> renderAll(ToneSynth& s, int count, int block = 256) {
  std::vector<float> out(static_cast<size_t>(count));
  for (int i = 0; i < count; i += block) s.render(out.data() + i, std::min(block, count - i));
  return out;
}

TEST(ToneSynth, PlacesSamplesByTheCycleArithmetic) {
  ToneSynth s(kRate);
  s.setOrigin(1000);
  struct Case {
    int64_t cycle, sample;
  } cases[] = {{1000, 0}, {1000 + kTimerHz, 48000}, {1000 + 2048, 82}, {1000 + 4096, 164},
               {999, -1}, {1000 + 24, 0},           {1000 + 25, 1}};
  for (const Case& c : cases) EXPECT_EQ(s.sampleAt(c.cycle), c.sample) << c.cycle;
}

// A tone sounds on exactly its samples, however the stream is cut into buffers.
TEST(ToneSynth, ToneCoversExactlyItsSamples) {
  for (int block : {256, 100, 1}) {
    ToneSynth s(kRate);
    s.queue(2000, 300 * kTimerHz / kRate + 1, 900 * kTimerHz / kRate + 1);  // samples 300..899
    const std::vector<float> out = renderAll(s, 1200, block);
    EXPECT_TRUE(silent(out, 0, 300)) << block;
    EXPECT_NE(out[300], 0.0f) << block;
    EXPECT_NE(out[899], 0.0f) << block;
    EXPECT_TRUE(silent(out, 900, 1200)) << block;
    EXPECT_TRUE(s.idle());
  }
}

TEST(ToneSynth, SoundsItsFrequencyWithoutDcOffset) {
  ToneSynth s(kRate);
  s.queue(440, 0, kTimerHz / 2);
  const std::vector<float> out = renderAll(s, kRate / 2);
  const double fundamental = magnitudeAt(out, 0, out.size(), 440, kRate);
  // A square wave of amplitude A has a fundamental of 4A/pi.
  EXPECT_NEAR(fundamental, 4 / std::numbers::pi * ToneSynth::kAmplitude / 2, 0.01);
  EXPECT_NEAR(magnitudeAt(out, 0, out.size(), 3 * 440, kRate) / fundamental, 1.0 / 3, 0.02);
  EXPECT_LT(magnitudeAt(out, 0, out.size(), 2 * 440, kRate) / fundamental,
            0.01);  // no even harmonics
  EXPECT_NEAR(testing::mean(out, 0, out.size()), 0.0, 1e-3);
}

// Harmonics at or above half the sample rate are left out instead of folding
// back: each case names frequencies where a naive square wave has energy and
// this one must not.
TEST(ToneSynth, HighTonesDoNotAlias) {
  struct Case {
    int frequency;
    std::vector<double> folded;  // where harmonics above 24 kHz would land
  } cases[] = {
      {8000, {24000}},               // third harmonic right at the limit
      {7000, {13000, 1000, 15000}},  // fifth, seventh, ninth folded
      {6500, {15500, 2500, 10500}},  // fifth, seventh, ninth folded
      {3100, {20100, 13900, 7700}},  // ninth, eleventh, 13th folded
  };
  for (const Case& c : cases) {
    ToneSynth s(kRate);
    s.queue(c.frequency, 0, kTimerHz / 5);
    const std::vector<float> out = renderAll(s, kRate / 5);
    const double fundamental = magnitudeAt(out, 0, out.size(), c.frequency, kRate);
    for (double f : c.folded) {
      EXPECT_LT(magnitudeAt(out, 0, out.size(), f, kRate) / fundamental, 0.003)
          << c.frequency << " at " << f;
    }
  }
  // 6000 Hz keeps its third harmonic (18 kHz) at the square wave's 1/3; a
  // naive square folds its higher harmonics onto it and makes it 0.41.
  ToneSynth s(kRate);
  s.queue(6000, 0, kTimerHz / 5);
  const std::vector<float> out = renderAll(s, kRate / 5);
  EXPECT_NEAR(
      magnitudeAt(out, 0, out.size(), 18000, kRate) / magnitudeAt(out, 0, out.size(), 6000, kRate),
      1.0 / 3, 0.02);
}

TEST(ToneSynth, LaterToneCutsShortTheOneSounding) {
  ToneSynth s(kRate);
  const auto at = [](int sample) { return static_cast<int64_t>(sample) * kTimerHz / kRate + 1; };
  s.queue(1000, at(0), at(1000));
  s.queue(3000, at(500), at(600));
  s.queue(5000, at(550), at(700));  // replaces the rest of the 3000 Hz tone
  const std::vector<float> out = renderAll(s, 1000);
  EXPECT_GT(magnitudeAt(out, 0, 500, 1000, kRate), 0.1);
  EXPECT_GT(magnitudeAt(out, 550, 700, 5000, kRate), 0.1);
  EXPECT_TRUE(silent(out, 700, 1000));
}

TEST(ToneSynth, StopSilencesSoundingAndQueuedTones) {
  ToneSynth s(kRate);
  s.queue(1000, 0, kTimerHz);
  s.queue(2000, kTimerHz, 2 * kTimerHz);
  std::vector<float> out(256);
  s.render(out.data(), 256);
  EXPECT_FALSE(silent(out, 0, 256));
  s.stop();
  EXPECT_TRUE(s.idle());
  out = renderAll(s, kRate * 2);
  EXPECT_TRUE(silent(out, 0, out.size()));
}

}  // namespace
}  // namespace vs
