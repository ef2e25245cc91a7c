// The sound as the sound server plays it: tests/web/heard.c records the
// server's sink with the wall-clock time at which it plays each sample, so
// that when a sound is heard is known in every engine, also where the page
// cannot tell (Firefox, WebKitGTK). Used by the browser tests and by
// bench/audio-start.mjs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A sample louder than a murmur (-30 dB). The server's recording has been
// through the browser's and the server's resampling, so a sound is found in
// it by where it begins rather than by its samples.
export const LOUD = 1000;

// The recording's 16-bit samples.
export function samplesOf(file) {
  const bytes = fs.readFileSync(file);
  return new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
}

// Records the sink "speakers" with `program` (heard.c) into `file`, 16-bit
// mono at `rate`, until `stop`.
export function recordServer(program, file, rate) {
  const times = `${file}.times`;
  const child = spawn(program, ['speakers', String(rate), file, times], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const reads = () => fs.readFileSync(times, 'utf8').trim().split('\n').filter(Boolean)
    .map((line) => line.split(' ').map(Number));
  return {
    file,
    async stop() {
      child.kill('SIGTERM');
      await ended;
      if (errors) console.log(`the server's recording: ${errors.trim()}`);
    },
    // The wall-clock time at which the sink played sample `frame`. Each
    // read tells when its last sample is played; the sink plays at its
    // rate in between, so the times of the reads within two seconds of the
    // sample, each taken back to it, are one figure with the jitter of the
    // reads: their median.
    playedAt(frame) {
      const near = reads().filter(([frames]) => Math.abs(frames - frame) <= 2 * rate);
      if (near.length === 0) return null;
      return median(near.map(([frames, ms]) => ms - (1000 * (frames - frame)) / rate));
    },
    // The sample the sink played at wall-clock time `ms`, the same way.
    frameAt(ms) {
      const near = reads().filter(([, at]) => Math.abs(at - ms) <= 2000);
      if (near.length === 0) return null;
      return Math.max(0, Math.round(median(near.map(([frames, at]) => frames - ((at - ms) * rate) / 1000))));
    },
  };
}

// The first sample from `from` on louder than LOUD, or null.
export function firstLoud(samples, from) {
  for (let i = from; i < samples.length; i++) if (Math.abs(samples[i]) >= LOUD) return i;
  return null;
}
