// The page's speaker worklet (platform/web/site/speaker.js) on its own, in
// Node: what it plays from the ring and what it tells the game's thread it
// has taken, at the game's rate and at another one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, '../../platform/web/site/speaker.js'), 'utf8');
const QUANTUM = 128;

// A speaker over a ring of `capacity` frames, in a page running at
// `contextRate`; the game writes at 22050 Hz.
function makeSpeaker(capacity, contextRate) {
  const context = { AudioWorkletProcessor: class {}, sampleRate: contextRate, Atomics, Int16Array, Int32Array };
  context.registerProcessor = (name, processor) => {
    context.name = name;
    context.Processor = processor;
  };
  vm.runInNewContext(source, context);
  const memory = new SharedArrayBuffer(64 + 2 * capacity);
  const speaker = new context.Processor({
    processorOptions: { memory, taken: 8, written: 12, samples: 64, capacity, rate: 22050 },
  });
  const counters = new Int32Array(memory, 8, 2);
  const ring = new Int16Array(memory, 64, capacity);
  let written = 0;
  return {
    name: context.name,
    // The game writes these samples after the ones before.
    write(values) {
      for (const v of values) ring[written++ & (capacity - 1)] = v;
      Atomics.store(counters, 1, written | 0);
    },
    // One render quantum: what is heard, and how many frames were taken.
    play() {
      const out = new Float32Array(QUANTUM);
      const before = Atomics.load(counters, 0);
      assert.equal(speaker.process([], [[out]]), true, 'the speaker plays for the page\'s life');
      return { out: Array.from(out, (v) => Math.round(v * 32768)), taken: (Atomics.load(counters, 0) - before) >>> 0 };
    },
    // The game writes sound over silence still queued: its counter moves
    // back to `frames`.
    rewrite(frames, values) {
      written = frames;
      this.write(values);
    },
    setTaken(frames) {
      Atomics.store(counters, 0, frames | 0);
      Atomics.store(counters, 1, frames | 0);
      written = frames;
    },
  };
}

const ramp = (from, count) => Array.from({ length: count }, (_, i) => from + i);

test('at the game\'s rate the ring is played sample for sample, across its end and past the counters\' wrap', () => {
  for (const [what, start] of [['from zero', 0], ['near the end of the ring', 400], ['across 2^31', 0x7fffffc0],
    ['across 2^32', 0xffffffc0]]) {
    const speaker = makeSpeaker(512, 22050);
    assert.equal(speaker.name, 'zentrovik-speaker');
    speaker.setTaken(start);
    speaker.write(ramp(-100, 3 * QUANTUM));
    for (let block = 0; block < 3; block++) {
      const { out, taken } = speaker.play();
      assert.deepEqual(out, ramp(-100 + block * QUANTUM, QUANTUM), `${what}: block ${block}`);
      assert.equal(taken, QUANTUM, `${what}: block ${block} taken`);
    }
  }
});

test('a ring running dry plays what it has, then silence, and takes only that', () => {
  const speaker = makeSpeaker(1024, 22050);
  speaker.write(ramp(1, 50));
  const { out, taken } = speaker.play();
  assert.deepEqual(out, [...ramp(1, 50), ...new Array(QUANTUM - 50).fill(0)]);
  assert.equal(taken, 50);
  assert.deepEqual(speaker.play(), { out: new Array(QUANTUM).fill(0), taken: 0 });
  speaker.write([7, 8, 9]);
  assert.deepEqual(speaker.play().out.slice(0, 4), [7, 8, 9, 0], 'and goes on when more comes');
});

test('at twice the game\'s rate each frame is heard twice over, halfway steps between', () => {
  const speaker = makeSpeaker(1024, 44100);
  speaker.write(ramp(0, 4 * QUANTUM).map((i) => 100 * i));
  let heard = [];
  let taken = 0;
  for (let block = 0; block < 3; block++) {
    const played = speaker.play();
    heard = heard.concat(played.out);
    taken += played.taken;
  }
  assert.deepEqual(heard, ramp(0, 3 * QUANTUM).map((i) => 50 * i), 'one step of half a frame per sample');
  assert.equal(taken, (3 * QUANTUM) / 2, 'half a ring frame per page frame');
});

test('sound written over queued silence is played from there; a counter fallen behind plays silence until ahead again', () => {
  const speaker = makeSpeaker(1024, 22050);
  speaker.write(new Array(4 * QUANTUM).fill(0));
  speaker.play();
  // Two blocks ahead of what was taken, over the silence queued after it.
  speaker.rewrite(3 * QUANTUM, ramp(1, QUANTUM));
  assert.deepEqual(speaker.play(), { out: new Array(QUANTUM).fill(0), taken: QUANTUM });
  assert.deepEqual(speaker.play(), { out: new Array(QUANTUM).fill(0), taken: QUANTUM });
  assert.deepEqual(speaker.play().out, ramp(1, QUANTUM), 'the sound comes straight after');
  // Written back behind what has been taken: nothing is taken or played.
  speaker.rewrite(2 * QUANTUM, ramp(1, QUANTUM));
  assert.deepEqual(speaker.play(), { out: new Array(QUANTUM).fill(0), taken: 0 });
  speaker.write(ramp(500, 2 * QUANTUM));
  assert.deepEqual(speaker.play().out, ramp(500 + QUANTUM, QUANTUM), 'until the counter is ahead again');
});
