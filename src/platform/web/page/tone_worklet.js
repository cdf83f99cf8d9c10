// The page's sound: renders every block with the game's tone synthesizer
// (tone_synth.wasm), which places each tone on the timeline of the timer's
// cycles, 1024 samples ahead of the sample being rendered when it follows a
// silence (as the window's sound does with its own lead).
'use strict';

const kLeadSamples = 1024;

class VoidskimmerTones extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.synth);
    // The module needs nothing from outside; whatever it names is a no-op.
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) {
      (imports[i.module] = imports[i.module] || {})[i.name] = () => 0;
    }
    this.synth = new WebAssembly.Instance(module, imports).exports;
    if (this.synth._initialize) this.synth._initialize();
    this.synth.vs_synth_create(sampleRate, kLeadSamples);
    this.sounding = 0;  // samples rendered that were not silent
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(m) {
    if (m.tone) {
      this.synth.vs_synth_queue(m.tone[0], m.tone[1], m.tone[2]);
    } else if (m.stop) {
      this.synth.vs_synth_stop();
    } else if (m.count) {
      this.port.postMessage({ sounding: this.sounding });
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const count = channels[0].length;
    const at = this.synth.vs_synth_render(count);
    const samples = new Float32Array(this.synth.memory.buffer, at, count);
    for (const c of channels) c.set(samples);
    for (let i = 0; i < count; i++) this.sounding += samples[i] !== 0 ? 1 : 0;
    return true;
  }
}

registerProcessor('voidskimmer-tones', VoidskimmerTones);
