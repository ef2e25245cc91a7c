// When a clip a page starts is heard, by the sound server's clock, in each
// engine and for each way of making the context and starting the clip
// (bench/audio-start/index.html tells the options). Run by
// bench/audio-start.sh, which starts the sound server, the X server and the
// page's server; prints a line per engine and way: the context's rate and
// base latency, and start to heard in ms (median, least, most of 12).
//
//   node bench/audio-start.mjs URL HEARD ENGINE... [-- WAY...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch } from '../tests/web/engines.mjs';
import { LOUD, recordServer, samplesOf } from '../tests/web/heard.mjs';

const args = process.argv.slice(2);
const split = args.indexOf('--');
const [url, heard, ...engines] = split < 0 ? args : args.slice(0, split);
const ways = split < 0
  ? ['rate=22050&hint=0.005&lead=5.8', 'rate=22050&lead=5.8', 'rate=22050&hint=0.005&lead=30', 'hint=0.005&lead=5.8',
    'rate=22050&hint=0.005&lead=5.8&worklet=1']
  : args.slice(split + 1);
const RATE = 48000;  // of the recording
const TAPS = 12;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-audio-start-'));

for (const engine of engines) {
  const browser = await launch(engine, { onScreen: true });
  const page = await browser.newPage();
  for (const way of ways) {
    await page.goto(`${url}?${way}`);
    await sleep(300);
    await page.tap(400, 300);  // makes the context
    await sleep(300);
    await page.tap(400, 300);  // lets it start where it waits for a gesture
    await sleep(1500);
    await page.evaluate(() => { window.probe.starts = []; });
    const file = path.join(dir, `${engine}-${way.replace(/\W/g, '_')}.raw`);
    const recorder = recordServer(heard, file, RATE);
    await sleep(800);
    for (let i = 0; i < TAPS; i++) {
      await page.tap(300 + 20 * i, 300);
      await sleep(400 + 37 * (i % 5));
    }
    await sleep(600);
    await recorder.stop();
    const probe = await page.evaluate(() => window.probe);
    // Each tone's onset: the first loud sample after 0.1 s of quiet.
    const samples = samplesOf(file);
    const onsets = [];
    let quiet = RATE;
    for (let i = 0; i < samples.length; i++) {
      if (Math.abs(samples[i]) >= LOUD) {
        if (quiet > RATE / 10) onsets.push(i);
        quiet = 0;
      } else {
        quiet++;
      }
    }
    const heardAt = onsets.map((frame) => recorder.playedAt(frame));
    const delays = probe.starts.map(({ wallMs }) => {
      const at = heardAt.find((ms) => ms > wallMs - 5);
      return at === undefined ? null : Math.round(at - wallMs);
    }).filter((ms) => ms !== null && ms < 300);
    const info = probe.info || {};
    const base = info.baseLatency === null || info.baseLatency === undefined ? '-' : (1000 * info.baseLatency).toFixed(1);
    console.log([engine.padEnd(9), way.padEnd(42), `${info.rate} Hz`, `base ${base} ms`,
      delays.length ? `start to heard ${median(delays)} ms (${Math.min(...delays)}-${Math.max(...delays)}, ${delays.length} of ${TAPS})` : 'nothing heard',
    ].join('  '));
  }
  await browser.close();
}
fs.rmSync(dir, { recursive: true, force: true });
