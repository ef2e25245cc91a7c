// The tests' recorder on the page's audio thread (see hooks.js): plays what
// it is fed and passes it on as 16-bit samples, 1024 at a time (46 ms at
// 22050 Hz, so that a stop of the audio is placed that closely), with the
// context frame of each block's first sample and the time (Date.now(), the
// one clock an audio worklet has) at which it was rendered.
'use strict';

class Recorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Int16Array(1024);
    this.used = 0;
    this.frame = -1;
    this.renderedAt = 0;
  }

  process(inputs, outputs) {
    const samples = inputs[0] && inputs[0][0];
    if (samples) outputs[0][0].set(samples);
    if (this.frame < 0) {
      this.frame = currentFrame;
      this.renderedAt = Date.now();
    }
    for (let i = 0; i < 128; i++) {
      const v = samples ? Math.round(samples[i] * 32768) : 0;
      this.block[this.used++] = Math.max(-32768, Math.min(32767, v));
    }
    if (this.used === this.block.length) {
      this.port.postMessage({ samples: this.block, frame: this.frame, renderedAt: this.renderedAt }, [this.block.buffer]);
      this.block = new Int16Array(1024);
      this.used = 0;
      this.frame = -1;
    }
    return true;
  }
}

registerProcessor('zentrovik-recorder', Recorder);
