// The web page as a family meets it: a link opened on a phone on mobile
// data. Debian's Chromium, driven by puppeteer-core (tests/web's pinned
// install), with the CPU slowed four times through the DevTools protocol,
// as a phone held sideways (915x412, touch); the site served as a common
// static host serves it (gzip for text, JavaScript, WebAssembly and JSON,
// nothing for the speech, no headers of the site's) through a link modelled at
// the server for every requester, service workers included: each answer
// one 150 ms round trip after its request, all sharing 1.6 Mbit/s.
//
//   node bench/phone.mjs [SITE-DIR] [--no-validators] [--json FILE]
//
// --no-validators serves the site as a host that sends no ETag and no
// caching headers: the browser cannot ask whether its copy is current.
//
// Prints the first visit's bytes (before the menu is drawn, and in all),
// the time to the menu drawn, the time from a tap on lesson 1 made the
// moment the menu shows to the lesson's first word heard, the clips the
// lesson skipped because they had not come, a repeat visit's time to the
// menu, and tap to sound on a jar. The tests' probes (tests/web/hooks)
// record what the page sends to its speakers; tests/e2e/clips.py finds
// the words in it. They are loaded after the page's inline script, which
// asks for the program, so that their own round trip does not hold up
// that request: a real page has no such script before it.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { freePort, jarCentre } from '../tests/web/engines.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const puppeteer = createRequire(path.join(root, 'tests/web/package.json'))('puppeteer-core');
const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const hooks = path.join(root, 'tests/web/hooks');
const clipsPy = path.join(root, 'tests/e2e/clips.py');
const RATE = 22050;
const LINK = { rttMs: 150, kbits: 1600 };
const CPU_SLOWDOWN = 4;
const PHONE = { width: 915, height: 412, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true };
const MENU = { width: 300, height: 360, mark: 'zentrovik-scene-300x360', pictureMark: 'zentrovik-menu-picture' };
const LESSON = { width: 800, height: 600, mark: 'zentrovik-scene-800x600' };



async function startServer(site, log, { validators = true } = {}) {
  const port = await freePort();
  const server = spawn('python3', [path.join(root, 'tools/web-serve.py'), site, String(port), '--plain',
    '--gzip', '.html,.js,.wasm,.css,.svg,.webmanifest,.json', '--link', `${LINK.rttMs}:${LINK.kbits}`,
    '--test-hooks', hooks, '--hooks-after-inline', '--log', log, ...(validators ? [] : ['--no-validators'])],
  { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(url, { method: 'HEAD' });
      return { server, url };
    } catch {
      await sleep(100);
    }
  }
  throw new Error('the server did not start');
}

// Bytes the server sent for the site since `from` (a length of its log),
// the tests' probes left out.
function servedBytes(log, from = 0) {
  const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
  return text.slice(from).split('\n').filter((line) => line && !line.startsWith('/zentrovik-test/'))
    .reduce((sum, line) => sum + Number(line.split(' ')[1]), 0);
}
// The site's files the server sent since `from`, with their sizes.
function filesSent(log, from = 0) {
  const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
  return text.slice(from).split('\n').filter((line) => line && !line.startsWith('/zentrovik-test/'))
    .map((line) => line.split(' ').slice(0, 2).join(' '));
}

// The site's files the server sent whole more than once since `from`.
function filesSentTwice(log, from = 0) {
  const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
  const sent = new Map();
  for (const line of text.slice(from).split('\n')) {
    const [file, size] = line.split(' ');
    if (!file || file.startsWith('/zentrovik-test/') || Number(size) === 0) continue;
    sent.set(file, (sent.get(file) || 0) + 1);
  }
  return [...sent].filter(([, times]) => times > 1).map(([file, times]) => `${file} ×${times}`);
}
const logLength = (log) => (fs.existsSync(log) ? fs.statSync(log).size : 0);

// Epoch milliseconds of the page's first mark of that name, or null.
const markAt = (page, name) => page.evaluate((n) => {
  const entry = performance.getEntriesByName(n)[0];
  return entry ? performance.timeOrigin + entry.startTime : null;
}, name).catch(() => null);

// Waits for a mark, polling often, and gives its epoch time.
async function waitForMark(page, name, timeoutMs = 120000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const at = await markAt(page, name);
    if (at !== null) return at;
    if (Date.now() > end) throw new Error(`no ${name} within ${timeoutMs / 1000} s`);
    await sleep(20);
  }
}

async function tapScene(page, scene, x, y) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  await page.touchscreen.tap(box.left + ((x + 0.5) * box.width) / scene.width,
    box.top + ((y + 0.5) * box.height) / scene.height);
}
// Epoch time of the page's last pointerdown (the tests' probes note them).
const lastTap = (page) => page.evaluate(() => performance.timeOrigin + window.zentrovikTest.taps.at(-1).time);

// What the page sends to its speakers, as the browser tests record it,
// with the epoch time each block is heard.
function recordSound(page, file) {
  fs.writeFileSync(file, '');
  const state = { blocks: [], bytes: 0, running: true };
  const fetchBlocks = async () => {
    const blocks = await page.evaluate(() => {
      const drained = window.zentrovikTest ? window.zentrovikTest.drain() : [];
      return drained.map((b) => ({ ...b, heardAt: b.heardAt === null ? null : performance.timeOrigin + b.heardAt }));
    }).catch(() => []);
    for (const { b64, frame, heardAt } of blocks) {
      const bytes = Buffer.from(b64, 'base64');
      state.blocks.push({ start: state.bytes, frame, heardAt });
      state.bytes += bytes.length;
      fs.appendFileSync(file, bytes);
    }
  };
  state.done = (async () => {
    while (state.running) {
      await fetchBlocks();
      await sleep(100);
    }
    await fetchBlocks();
  })();
  state.stop = async () => {
    state.running = false;
    await state.done;
  };
  state.heardAt = (offset) => {
    const block = state.blocks.filter((b) => b.start <= offset).at(-1);
    if (!block || block.heardAt === null) return null;
    return block.heardAt + (1000 * (offset - block.start)) / 2 / RATE;
  };
  // The audio clock's frame of the sample at a byte offset.
  state.frameAt = (offset) => {
    const block = state.blocks.filter((b) => b.start <= offset).at(-1);
    return block ? block.frame + (offset - block.start) / 2 : null;
  };
  // The byte offset of the first block heard at or after an epoch time.
  state.offsetAt = (time) => {
    const block = state.blocks.find((b) => b.heardAt !== null && b.heardAt >= time);
    return block ? block.start : state.bytes;
  };
  return state;
}

// The clips as the page plays them are kept beside the site when it is
// built (tools/web-voice.py decodes them from its speech file).
const clipsOf = (site) => path.join(path.dirname(site), 'test-data/wav');

async function hear(wavs, file, from, seconds, ...keys) {
  const { stdout } = await run('python3', [clipsPy, 'wait', file, wavs, String(from), String(seconds), ...keys]);
  const [offset, , key] = stdout.trim().split(/\s+/);
  return { offset: Number(offset), key };
}

async function slowed(page) {
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  await page.setViewport(PHONE);
  return session;
}

// The page's own marks of its start-up (the build chosen, the program
// downloaded, started, each scene shown), in ms after the navigation began,
// to tell where a start's time goes.
const startMarks = (page) => page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark')
  .filter((m) => m.name.startsWith('zentrovik-')).map((m) => [m.name.slice('zentrovik-'.length), Math.round(m.startTime)])))
  .catch(() => ({}));

// Clips the game skipped because they had not come when due (null where
// the page does not tell).
const skippedClips = (page) => page.evaluate(() => (Zentrovik.clipsMissed ? Zentrovik.clipsMissed() : null))
  .catch(() => null);

// The figures of one first visit and one repeat visit of the site in
// SITE-DIR, as an object.
export async function measurePhone(site, { validators = true } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-phone-'));
  const log = path.join(work, 'served.log');
  const { server, url } = await startServer(site, log, { validators });
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-phone-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const figures = { link: LINK, cpuSlowdown: CPU_SLOWDOWN, phone: `${PHONE.width}x${PHONE.height}`, validators };
  try {
    // The first visit: the menu, a tap on lesson 1 the moment it shows,
    // its first word, then its introduction and a jar.
    const page = await browser.newPage();
    await slowed(page);
    const sound = path.join(work, 'first-visit.raw');
    const asked = Date.now();
    page.goto(url, { timeout: 120000 }).catch(() => {});  // the marks tell the rest
    const menuAt = await waitForMark(page, MENU.mark);
    figures.firstVisitBytesBeforeMenu = servedBytes(log);
    figures.firstVisitGameMenuMs = Math.round(menuAt - asked);
    // The menu is on the screen from the page's picture of it, where that
    // comes first.
    const pictureAt = await markAt(page, MENU.pictureMark);
    figures.firstVisitMenuPictureMs = pictureAt === null ? null : Math.round(pictureAt - asked);
    figures.firstVisitMenuMs = Math.min(figures.firstVisitGameMenuMs, figures.firstVisitMenuPictureMs ?? Infinity);
    figures.firstVisitMarks = await startMarks(page);
    const recording = recordSound(page, sound);
    await tapScene(page, MENU, 150, 90);
    const tappedAt = await lastTap(page);
    figures.tapAfterMenuMs = Math.round(tappedAt - menuAt);
    figures.tapToLessonMs = Math.round((await waitForMark(page, LESSON.mark, 20000)) - tappedAt);
    const first = await hear(clipsOf(site), sound, 0, 30, 'start0', 'figure', '1', 'item1');
    figures.firstWord = first.key;
    figures.tapToFirstWordMs = Math.round(recording.heardAt(first.offset) - tappedAt);
    // The jars answer once the introduction has asked for a tap.
    const asks = await hear(clipsOf(site), sound, first.offset + 2, 40, 'letspress');
    await sleep(2500);
    await tapScene(page, LESSON, jarCentre(2).x, jarCentre(2).y);
    const jarTappedAt = await lastTap(page);
    const jar = await hear(clipsOf(site), sound, asks.offset + 2, 15, 'item2');
    figures.jarTapToSoundMs = Math.round(recording.heardAt(jar.offset) - jarTappedAt);
    // Where that time goes: the tap to the clip's start asked for, the lead
    // it is started with on the audio clock, and the rest, the browser's.
    const started = await page.evaluate((tapped) => {
      const first = window.zentrovikTest.starts.find((s) => performance.timeOrigin + s.time >= tapped);
      return first ? { ...first, time: performance.timeOrigin + first.time } : null;
    }, jarTappedAt);
    if (started) {
      figures.jarTapToClipAskedMs = Math.round(started.time - jarTappedAt);
      figures.jarClipLeadMs = Math.round(1000 * (started.when - started.clock));
      figures.jarClipToSoundMs = figures.jarTapToSoundMs - figures.jarTapToClipAskedMs - figures.jarClipLeadMs;
      figures.audioLatencies = { base: started.baseLatency, output: started.outputLatency };
      // Frames the clip began after the time it was started for (0: on
      // time; later, and its end would not be where it is counted).
      figures.jarClipLateFrames = Math.round(recording.frameAt(jar.offset) - started.when * RATE);
    }
    figures.clipsSkipped = await skippedClips(page);
    await recording.stop();
    // Whatever the service worker keeps for the next visit is part of the
    // first one's bytes.
    await sleep(10000);
    figures.firstVisitBytes = servedBytes(log);
    figures.firstVisitFilesSentTwice = filesSentTwice(log);
    await page.close();

    // The repeat visit, in the same browser.
    const before = logLength(log);
    const again = await browser.newPage();
    await slowed(again);
    const askedAgain = Date.now();
    again.goto(url, { timeout: 120000 }).catch(() => {});
    figures.repeatVisitMenuMs = Math.round((await waitForMark(again, MENU.mark)) - askedAgain);
    figures.repeatVisitBytesBeforeMenu = servedBytes(log, before);
    figures.repeatVisitMarks = await startMarks(again);
    // And what comes down after it, in its first seconds.
    await sleep(3000);
    figures.repeatVisitBytes = servedBytes(log, before);
    figures.repeatVisitFiles = filesSent(log, before);
    await again.close();
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(userDataDir, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  }
  return figures;
}

function print(figures) {
  const rows = [
    ['first visit: bytes before the menu', figures.firstVisitBytesBeforeMenu],
    ['first visit: bytes in all', figures.firstVisitBytes],
    ['first visit: files sent whole more than once', figures.firstVisitFilesSentTwice.join(', ') || 'none'],
    ['first visit: menu drawn (ms)', figures.firstVisitMenuMs],
    ['  of which: the page\'s picture of it (ms), the game\'s menu (ms)', `${figures.firstVisitMenuPictureMs}, ${figures.firstVisitGameMenuMs}`],
    [`tap on lesson 1 (${figures.tapAfterMenuMs} ms after the menu) to its first word '${figures.firstWord}' (ms)`,
      figures.tapToFirstWordMs],
    ['  of which: tap to the lesson drawn (ms)', figures.tapToLessonMs],
    ['clips skipped, not yet come', figures.clipsSkipped ?? 'not told'],
    ['repeat visit: menu drawn (ms)', figures.repeatVisitMenuMs],
    ['repeat visit: bytes before the menu, and in its first 3 s', `${figures.repeatVisitBytesBeforeMenu}, ${figures.repeatVisitBytes}`],
    ['repeat visit: files sent in its first 3 s', figures.repeatVisitFiles.join(', ') || 'none'],
    ['jar tap to sound (ms)', figures.jarTapToSoundMs],
    ['  of which: to the clip asked for, its lead, the browser\'s (ms)',
      `${figures.jarTapToClipAskedMs}, ${figures.jarClipLeadMs}, ${figures.jarClipToSoundMs}`],
    ['  the audio context\'s latencies (s)', JSON.stringify(figures.audioLatencies)],
    ['  the clip began after the time it was started for by (frames)', figures.jarClipLateFrames],
    ['first visit: marks (ms after navigation)', JSON.stringify(figures.firstVisitMarks)],
    ['repeat visit: marks (ms after navigation)', JSON.stringify(figures.repeatVisitMarks)],
  ];
  for (const [name, value] of rows) console.log(`${name.padEnd(72)} ${value}`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  const args = process.argv.slice(2);
  const jsonAt = args.indexOf('--json');
  const jsonFile = jsonAt >= 0 ? args.splice(jsonAt, 2)[1] : null;
  const plainAt = args.indexOf('--no-validators');
  const validators = plainAt < 0;
  if (!validators) args.splice(plainAt, 1);
  const site = path.resolve(args[0] || path.join(root, 'build-web/site'));
  measurePhone(site, { validators }).then((figures) => {
    print(figures);
    if (jsonFile) fs.writeFileSync(jsonFile, `${JSON.stringify(figures, null, 2)}\n`);
  }, (error) => {
    console.error(error);
    process.exit(1);
  });
}
