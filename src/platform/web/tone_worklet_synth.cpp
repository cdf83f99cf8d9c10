// The tone synthesizer for the page's audio worklet, as a small WebAssembly
// module of its own: the worklet renders every block of samples with the
// same band-limited square wave as the window's sound, and keeps the tones'
// starts within reach the same way.
#include <memory>
#include <vector>

#include "platform/shared/tone_synth.h"

namespace {

std::unique_ptr<vs::ToneSynth> synth;
vs::ToneSynth::Lead lead;
std::vector<float> block;

}  // namespace

extern "C" {

// A tone is placed `leadSamples` after the sample being rendered when it
// comes after a silence: the time a message takes from the page to the
// worklet is far below that.
__attribute__((export_name("vs_synth_create"))) void vs_synth_create(int sampleRate,
                                                                     int leadSamples) {
  synth = std::make_unique<vs::ToneSynth>(sampleRate);
  lead = {leadSamples, leadSamples / 2, leadSamples * 4, sampleRate / 10};
}

// Cycles travel as doubles: exact for any count below 2^53.
__attribute__((export_name("vs_synth_queue"))) void vs_synth_queue(int frequency, double start,
                                                                   double end) {
  synth->reaimAfterSilence(static_cast<int64_t>(start), lead);
  synth->queue(frequency, static_cast<int64_t>(start), static_cast<int64_t>(end));
}

__attribute__((export_name("vs_synth_stop"))) void vs_synth_stop() {
  synth->stop();
}

// Renders the next `count` samples; returns where they are.
__attribute__((export_name("vs_synth_render"))) const float* vs_synth_render(int count) {
  block.resize(static_cast<size_t>(count));
  synth->render(block.data(), count);
  return block.data();
}
}
