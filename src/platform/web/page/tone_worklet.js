// The page's sound: renders every block with the game's tone synthesizer
// (tone_synth.wasm), on the timeline of the timer's cycles. Sample 0 of the
// synthesizer's stream is the block this processor renders first.
'use strict';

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
    this.synth.vs_synth_create(sampleRate);
    this.firstFrame = null;
    this.frame0Cycle = null;
    this.placed = false;
    this.waiting = [];  // tones that came before the origin was known
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(m) {
    if (m.frame0Cycle !== undefined) {
      this.frame0Cycle = m.frame0Cycle;
      this.placeOrigin();
    } else if (m.tone) {
      if (this.placed) this.synth.vs_synth_queue(m.tone[0], m.tone[1], m.tone[2]);
      else this.waiting.push(m.tone);
    } else if (m.stop) {
      this.waiting.length = 0;
      this.synth.vs_synth_stop();
    }
  }

  // The cycle at which the stream's sample 0 sounds.
  placeOrigin() {
    if (this.frame0Cycle === null || this.firstFrame === null) return;
    this.synth.vs_synth_origin(this.frame0Cycle + Math.floor(this.firstFrame * 1193182 / sampleRate));
    this.placed = true;
    for (const t of this.waiting) this.synth.vs_synth_queue(t[0], t[1], t[2]);
    this.waiting.length = 0;
  }

  process(inputs, outputs) {
    if (this.firstFrame === null) {
      this.firstFrame = currentFrame;
      this.placeOrigin();
    }
    const channels = outputs[0];
    const count = channels[0].length;
    const at = this.synth.vs_synth_render(count);
    const samples = new Float32Array(this.synth.memory.buffer, at, count);
    for (const c of channels) c.set(samples);
    return true;
  }
}

registerProcessor('voidskimmer-tones', VoidskimmerTones);
