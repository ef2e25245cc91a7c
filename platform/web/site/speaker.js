// The game's speaker, on the browser's audio thread: plays the samples the
// game's sound thread writes into a ring in the program's shared memory.
// Two counters come before the samples: the frames taken here and the
// frames written there, both counting up and wrapping at 2^32. A ring that
// runs dry plays silence; the game's thread is woken each time a block is
// taken, to write the next one.
'use strict';

class Speaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { memory, taken, written, samples, capacity, rate } = options.processorOptions;
    this.taken = new Int32Array(memory, taken, 1);
    this.written = new Int32Array(memory, written, 1);
    this.samples = new Int16Array(memory, samples, capacity);
    this.mask = capacity - 1;  // the ring's length is a power of two
    // Frames of the ring per frame of the page's audio: 1 where the page
    // runs at the game's rate, as it asks to.
    this.step = rate / sampleRate;
    this.phase = 0;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const taken = Atomics.load(this.taken, 0);
    // The game's thread writes sound that follows silence over the silence
    // still queued, just ahead of what is taken here; should it ever fall
    // behind this, nothing is played until it is ahead again.
    let available = (Atomics.load(this.written, 0) - taken) >>> 0;
    if (available > this.mask + 1) available = 0;
    const { samples, mask } = this;
    let used = 0;
    if (this.step === 1) {
      used = Math.min(available, out.length);
      for (let i = 0; i < used; i++) out[i] = samples[(taken + i) & mask] / 32768;
      out.fill(0, used);
    } else {
      // Linear steps between the ring's frames at another rate.
      let position = this.phase;
      let i = 0;
      for (; i < out.length; i++) {
        const whole = Math.floor(position);
        if (whole + 1 >= available) break;
        const a = samples[(taken + whole) & mask];
        const b = samples[(taken + whole + 1) & mask];
        out[i] = (a + (b - a) * (position - whole)) / 32768;
        position += this.step;
      }
      out.fill(0, i);
      used = Math.min(Math.floor(position), available);
      this.phase = i === out.length ? position - used : 0;
    }
    if (used > 0) {
      Atomics.store(this.taken, 0, (taken + used) | 0);
      Atomics.notify(this.taken, 0);
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    return true;
  }
}

registerProcessor('zentrovik-speaker', Speaker);
