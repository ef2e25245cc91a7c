// The web page in a real browser, one engine per run (ZENTROVIK_ENGINE):
// Chromium, Firefox ESR or WebKitGTK, each driven as tests/web/engines.mjs
// tells. Run by tests/web/run.sh, which serves the site with the tests'
// probes (tests/web/hooks/) and sets the environment.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { freePort, jarCentre, launch as launchEngine } from './engines.mjs';
import { SCENE_TOLERANCE, UPRIGHT_TOLERANCE, assertLikeGolden, writePng } from './golden.mjs';
import { LOUD, firstLoud, recordServer, samplesOf } from './heard.mjs';
import {
  RATE, clipFaults, compareWords, delayNear, explain, heardSeconds, narrationWords, parseList, parseNarration, parseWhole,
  phraseSilences, stallsOf, tapStartsOf, ticksApart,
} from './speech.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run tests/web/run.sh`);
  return value;
};
const engine = env('ZENTROVIK_ENGINE');
const root = env('ZENTROVIK_ROOT');
const out = env('ZENTROVIK_OUT');
const site = env('ZENTROVIK_SITE');
const hooks = env('ZENTROVIK_HOOKS');
const siteUrl = env('ZENTROVIK_URL');
const baselineUrl = env('ZENTROVIK_BASELINE_URL');
// The recorder of the sound server's sink (tests/web/heard.c, built by run.sh).
const heardProgram = env('ZENTROVIK_HEARD');
const publisherUrl = process.env.ZENTROVIK_PUBLISHER_URL || 'https://zentrovik.ru/';

const run = promisify(execFile);
// The clips as the page plays them: decoded from its speech file by the
// program's own code when the site was built (tools/web-voice.py).
const wavs = path.join(path.dirname(site), 'test-data/wav');
const clipsPy = path.join(root, 'tests/e2e/clips.py');
const narrationPy = path.join(root, 'tests/narration.py');
const menuPng = path.join(root, 'assets/png/menu.png');
// Clips that clips.py does not look for.
const NOT_LOOKED_FOR = new Set(['bonus', 'bonus2']);
const MENU = { width: 300, height: 360 };
const LESSON = { width: 800, height: 600 };
const figures = { engine };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const launch = (options) => launchEngine(engine, options);
const close = async (browser) => {
  if (browser) await browser.close();
};

// Up to this many plays of a lesson, where every fault of a play lies within
// reach of a stop of the browser's audio (speech.mjs): on a shared test
// machine such a stop now and then takes words the game said on time. A
// fault away from every stop fails at once; stops by the faults of every
// play fail too.
const LESSON_PLAYS = 3;

// What a user would notice, as guards against the game getting slower: a
// jar's tap answered by its sound later than 0.3 s; a lesson that comes,
// or whose first word comes, more than a second after its tap (it loads
// its pictures: 0.3 s in Chromium on this two-core machine, busy). The
// targets the game keeps to are far tighter.
const LIMITS = { tapToSoundMs: 300, tapToLessonMs: 1000, firstWordLateMs: 1000, jarHeardMs: 60, jarHeardWorstMs: 90 };

// The silence between two clips of one phrase, which the game plays back
// to back: a pause a child hears as the voice stumbling ("figure ... 3").
// It is measured in the recording of the page's own audio graph, ahead of
// the browser's output, whose latency therefore adds nothing; a stop of
// the browser's audio nearby excuses it, as it does a word. Every engine
// played its phrases sample for sample, 0.0 ms (a jar's count, the first
// words, and two whole lessons, one with the main thread held), while a
// word held back 120 ms after the one before left 27 to 75 ms (the game
// writes some 90 ms ahead). 20 ms is about the shortest break
// heard between two words. The word after a phrase's first now comes up to
// 12 ms after it: the first is counted as beginning two render quanta late
// (platform/web/SoundChannel.cpp).
const PHRASE_SILENCE_MS = 20;

// Voice keys that follow each other only inside one phrase: "figure 3",
// "molod press", "umniza ask0 item5", "true  ask0", "prize st34",
// "congratulation prize 5 st56", "bonus 4 st34". (clips.py counts as one
// phrase any two clips less than 0.1 s apart, so its own figure takes in
// a tap's " count" ended just before the next tick's word: 35 ms once.)
const ONE_PHRASE = (a, b) => (a === 'figure' && /^\d$/.test(b))
  || (['molod', 'umniza', 'true', 'false'].includes(a) && ['press', 'ask0'].includes(b))
  || (a === 'ask0' && /^item\d$/.test(b))
  || (a === 'prize' && (b === 'st34' || /^\d$/.test(b)))
  || (a === 'congratulation' && b === 'prize')
  || (/^\d$/.test(a) && /^st(34|56)$/.test(b));

// The length in bytes of each clip as the page plays it, by voice key.
let clipLengths = null;
async function clipBytes() {
  if (!clipLengths) {
    const { stdout } = await run('python3', ['-c', `import sys
sys.path.insert(0, sys.argv[1])
import clips
for clip in clips.load_clips(sys.argv[2]):
    print(clip.key, clip.length)`, path.dirname(clipsPy), wavs]);
    clipLengths = Object.fromEntries(stdout.trim().split('\n').map((line) => line.split(' ')).map(([k, n]) => [k, Number(n)]));
  }
  return clipLengths;
}

// A jar's tap point in the lesson: its centre, moved by `nudge` (-1, 0, 1)
// a few pixels, as a child's taps never land twice on one spot.
const jarPoint = (k, nudge = 0) => ({
  x: jarCentre(k).x + 4 * nudge,
  y: jarCentre(k).y + 3 * nudge,
});

// A jar tap's answer heard `ms` after the tap: a fault over the limit, the
// stops of the audio around the answer allowed for.
function tapAnswerFault(ms, stalls, offset) {
  if (ms === null || ms - delayNear(stalls, offset) <= LIMITS.tapToSoundMs) return [];
  return [{ what: `a jar tap was heard ${ms} ms later (at most ${LIMITS.tapToSoundMs} ms, with the audio's stops allowed for)` }];
}

// The lessons played here are lesson 1's, of the digits 1 to 3.
const LESSON_TOP = 3;

// The narration lesson 1 must speak (tests/narration.py, from the lesson's
// plan), as far as the jars chosen, the numbers asked for and the answers
// tell: its phrases, each with when it is due and its words.
async function narration({ chosen = [], asked = [], answered = [] } = {}) {
  const { stdout } = await run('python3', [narrationPy, '--top', String(LESSON_TOP),
    '--chosen', ...chosen.map(String), '--asked', ...asked.map(String), '--answered', ...answered.map(String)]);
  return parseNarration(stdout);
}

// Pairs of the introduction's phrases (by their texts) whose distance is
// judged, each the first word of a phrase the game started on its clock:
// the second comes the narration's ticks after the first, give or take
// 0.15 s, and `lateStart` more where the first word comes as the page's
// audio starts on the tap that opened the lesson (which measures it).
const INTRODUCTION_PAIRS = [['start0', 'figure 1'], ['figure 1', 'item1'], ['figure 1', 'figure 2'],
  ['figure 2', 'figure 3'], ['figure 3', 'letspress']];
const introductionTicks = (plan, pairs = INTRODUCTION_PAIRS) => pairs.map(([a, b]) => ({
  a, b, seconds: ticksApart(plan, a, b), lateStart: a === 'start0' ? LIMITS.firstWordLateMs / 1000 - 0.15 : 0,
}));

// What the page did that it should not, from the probes: errors, blocked
// content, requests leaving the machine.
async function misdeeds(page) {
  return page.evaluate(() => ({
    errors: window.zentrovikTest.errors,
    violations: window.zentrovikTest.violations,
    foreign: window.zentrovikTest.requested().filter((url) => !/^(http:\/\/127\.0\.0\.1:\d+\/|data:|blob:)/.test(url)),
  }));
}

// The number of times the page has shown a canvas of that size (the splash,
// the menu, the lesson), and the time of the last.
async function marks(page, name) {
  return page.evaluate((n) => {
    const entries = performance.getEntriesByName(n);
    return { count: entries.length, time: entries.length ? entries[entries.length - 1].startTime : null };
  }, name);
}
async function waitForMark(page, name, count = 1, timeout = 60000) {
  await page.waitFor((n, c) => performance.getEntriesByName(n).length >= c, { timeout }, name, count);
  return (await marks(page, name)).time;
}
// After something that loads the page anew: waits for the new page's mark,
// not the old one's.
async function reloaded(page, load, mark, timeout = 60000) {
  await page.evaluate(() => {
    window.zentrovikOldPage = true;
  });
  await load();
  await page.waitFor((n) => !window.zentrovikOldPage && performance.getEntriesByName(n).length >= 1, { timeout }, mark);
}
const shown = (scene) => `zentrovik-scene-${scene.width}x${scene.height}`;
const lastTap = async (page) => (await page.evaluate(() => window.zentrovikTest.taps)).at(-1).time;

// RGBA pixels of the canvas's own buffer, or of a PNG (decoded by the browser).
function fromBase64(result) {
  return { width: result.width, height: result.height, data: Buffer.from(result.b64, 'base64') };
}
async function canvasPixels(page) {
  return fromBase64(await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, b64: btoa(text) };
  }));
}
async function decodePng(page, bytes) {
  return fromBase64(await page.evaluate(async (b64) => {
    const raw = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([raw], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: bitmap.width, height: bitmap.height, b64: btoa(text) };
  }, Buffer.from(bytes).toString('base64')));
}

// Pixels whose colour differs, in a region of two pictures of one size
// (or, with `scale`, of `b` sampled at the centre of each of `a`'s pixels;
// with `left` and `top`, `a` lies at that point of `b`).
function differing(a, b, { x = 0, y = 0, width = a.width, height = a.height, scale = 1, left = 0, top = 0 } = {}) {
  let count = 0;
  for (let row = y; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      const i = 4 * (row * a.width + column);
      const bx = left + Math.floor((column + 0.5) * scale);
      const by = top + Math.floor((row + 0.5) * scale);
      const j = 4 * (by * b.width + bx);
      if (a.data[i] !== b.data[j] || a.data[i + 1] !== b.data[j + 1] || a.data[i + 2] !== b.data[j + 2]) count++;
    }
  }
  return count;
}

// The pixels of a screenshot `shot` (device pixels, `scale` to a CSS
// pixel) inside the canvas's box that show none of the scene pixels
// `scene` has under them. The page draws the canvas's pixels as sharp
// blocks (image-rendering: pixelated); at a scale that is not whole, a
// block's edge may fall on either side of a screen pixel, so either
// neighbour is right there. A blurred, shifted, cut or wrong picture is
// not.
function onScreen(shot, scene, box, scale) {
  let wrong = 0;
  const fx = scene.width / (box.width * scale);
  const fy = scene.height / (box.height * scale);
  const x0 = Math.ceil(box.left * scale);
  const y0 = Math.ceil(box.top * scale);
  const x1 = Math.floor((box.left + box.width) * scale);
  const y1 = Math.floor((box.top + box.height) * scale);
  const same = (i, sx, sy) => {
    const j = 4 * (sy * scene.width + sx);
    return shot.data[i] === scene.data[j] && shot.data[i + 1] === scene.data[j + 1] && shot.data[i + 2] === scene.data[j + 2];
  };
  for (let y = y0; y < y1; y++) {
    const sy = (y + 0.5 - box.top * scale) * fy;
    const rows = [...new Set([Math.floor(sy - 0.5), Math.floor(sy), Math.floor(sy + 0.5)])].filter((r) => r >= 0 && r < scene.height);
    for (let x = x0; x < x1; x++) {
      const sx = (x + 0.5 - box.left * scale) * fx;
      const columns = [...new Set([Math.floor(sx - 0.5), Math.floor(sx), Math.floor(sx + 0.5)])].filter((c) => c >= 0 && c < scene.width);
      const i = 4 * (y * shot.width + x);
      if (!rows.some((r) => columns.some((c) => same(i, c, r)))) wrong++;
    }
  }
  return wrong;
}
// The share of a screenshot's pixels that may show neither neighbour
// (where a block's edge falls so close to a pixel's centre that rounding
// picks another way): a thousandth, where a blurred or shifted picture
// breaks a tenth or more.
const SCREEN_SLACK = 0.001;

// Where a point of the scene is on the page.
async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
}
async function toPage(page, scene, x, y) {
  const box = await canvasBox(page);
  return { x: box.left + ((x + 0.5) * box.width) / scene.width, y: box.top + ((y + 0.5) * box.height) / scene.height };
}
async function tapScene(page, scene, x, y) {
  const at = await toPage(page, scene, x, y);
  await page.tap(at.x, at.y);
}
const menuRow = (row) => 60 * row + 30;

// A server of the test's own for `dir` (tools/web-serve.py with `options`
// and the tests' probes), on a port, and so an origin, of its own; its
// address once it answers.
async function serveSite(dir, options) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/`;
  const server = spawn('python3', [path.join(root, 'tools/web-serve.py'), dir, String(port), '--test-hooks', hooks,
    ...options], { stdio: 'ignore' });
  for (let i = 0; i < 50; i++) {
    try {
      await fetch(url, { method: 'HEAD' });
      return { server, url };
    } catch {
      await sleep(100);
    }
  }
  server.kill();
  throw new Error('the server did not start');
}

// The lesson's header (its top left 300x60) is the menu's row `row`, not
// the row `other`.
function assertHeaderIsRow(menu, lesson, row, other) {
  const header = { width: 300, height: 60 };
  const strip = (pixels, top, stride) => {
    const cut = { width: 300, height: 60, data: Buffer.alloc(300 * 60 * 4) };
    for (let y = 0; y < 60; y++) pixels.data.copy(cut.data, y * 1200, (top + y) * stride, (top + y) * stride + 1200);
    return cut;
  };
  const headerPixels = strip(lesson, 0, lesson.width * 4);
  assert.ok(differing(headerPixels, strip(menu, 60 * row, 1200), header) <= 30, `the header is the lesson ${row} row`);
  assert.ok(differing(headerPixels, strip(menu, 60 * other, 1200), header) > 300, `and not the lesson ${other} row`);
}

// --- the sound the page makes, taken from its audio graph ----------------
// The probes record everything the page sends to its speakers; this keeps
// fetching it into a file that tests/e2e/clips.py searches for the game's
// clips, until `stop`.
function recordSound(page, file) {
  fs.writeFileSync(file, '');
  // Each block of the recording, with the page's time at which its first
  // sample reaches the speakers, or (Firefox, see hooks.js) was rendered.
  const state = { blocks: [], bytes: 0, running: true };
  const fetchBlocks = async () => {
    const blocks = await page.evaluate(() => (window.zentrovikTest ? window.zentrovikTest.drain() : [])).catch(() => []);
    for (const { b64, heardAt, renderedAt } of blocks) {
      const bytes = Buffer.from(b64, 'base64');
      state.blocks.push({ start: state.bytes, heardAt, renderedAt });
      state.bytes += bytes.length;
      fs.appendFileSync(file, bytes);
    }
  };
  state.done = (async () => {
    while (state.running) {
      await fetchBlocks();
      await sleep(200);
    }
    await fetchBlocks();
  })();
  state.stop = async () => {
    state.running = false;
    await state.done;
  };
  // The page's time at which byte `offset` of the recording was heard, or
  // null where the engine does not tell or nothing was recorded.
  state.heardAt = (offset) => {
    const block = state.blocks.filter((b) => b.start <= offset).at(-1);
    if (!block || block.heardAt === null) return null;
    return block.heardAt + (1000 * (offset - block.start)) / 2 / RATE;
  };
  // Where the browser's audio stopped while the page's clock ran on, and
  // for how long (see speech.mjs). Nothing of the game's on the audio
  // thread can wait (the browser plays its clips whole), so this is the
  // browser or the machine holding that thread, or the sound server holding
  // the browser. The game meanwhile
  // keeps its phrases to the page's clock: a word due in the stop is heard
  // late, cut, or not at all.
  state.stalls = () => stallsOf(state.blocks, state.bytes);
  return state;
}

// The page's time as the wall clock's, in ms to add: the median of a few
// readings of both clocks at once.
async function pageToWallMs(page) {
  const readings = await page.evaluate(() => Array.from({ length: 9 }, () => Date.now() - performance.now()));
  return median(readings);
}

// Waits until one of the voice keys is heard after byte `from` of the
// recording; gives the byte offset, where the clip ends if played out,
// and the key.
async function hear(file, from, seconds, ...keys) {
  try {
    const { stdout } = await run('python3', [clipsPy, 'wait', file, wavs, String(from), String(seconds), ...keys]);
    const [offset, end, key] = stdout.trim().split(/\s+/);
    return { offset: Number(offset), end: Number(end), key };
  } catch (error) {
    const { stdout } = await run('python3', [clipsPy, 'list', file, wavs]);
    throw new Error(`nothing of '${keys.join(' ')}' heard within ${seconds} s after byte ${from}; heard:\n${stdout}`);
  }
}

// --- the page under its own policy ------------------------------------------
describe(`${engine}: the page, served with the headers a host sends`, () => {
  let browser;
  let page;
  before(async () => {
    browser = await launch();
    page = await browser.newPage();
    await page.goto(siteUrl);
    await waitForMark(page, shown(MENU));
  });
  after(() => close(browser));

  test('asks for no isolation, keeps to its policy, and asks nothing of other hosts', async () => {
    assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
    const seen = await misdeeds(page);
    assert.deepEqual(seen, { errors: [], violations: [], foreign: [] });
    const stored = await page.evaluate(() => localStorage.length + sessionStorage.length + document.cookie.length);
    assert.equal(stored, 0, 'nothing is stored but the service worker cache');
  });

  test('the menu on the canvas is the menu picture, pixel for pixel, and on the screen too', async () => {
    const menu = await decodePng(page, fs.readFileSync(menuPng));
    const canvas = await canvasPixels(page);
    assert.deepEqual([canvas.width, canvas.height], [MENU.width, MENU.height]);
    assert.equal(differing(menu, canvas), 0);
    // 900x720 fits the 300x360 scene twice over: the screen shows each
    // scene pixel as a sharp 2x2 block, centred.
    const box = await canvasBox(page);
    assert.deepEqual(box, { left: 150, top: 0, width: 600, height: 720 });
    const shot = await decodePng(page, await page.screenshot(path.join(out, 'menu-screen.png')));
    assert.equal(differing(menu, shot, { scale: 2, left: 150, top: 0 }), 0);
  });

  test('the pointer over a row lights that row only', async () => {
    const menu = await decodePng(page, fs.readFileSync(menuPng));
    const at = await toPage(page, MENU, 150, menuRow(2));
    await page.move(at.x, at.y);
    await sleep(400);
    const lit = await canvasPixels(page);
    assert.equal(differing(menu, lit, { y: 0, height: 120 }), 0, 'rows above are unchanged');
    assert.equal(differing(menu, lit, { y: 180, height: 180 }), 0, 'rows below are unchanged');
    assert.ok(differing(menu, lit, { y: 120, height: 60 }) > 1000, 'the row under the pointer is lit');
  });

  // The lesson's first words, recorded from the tap that opens it.
  let firstWords = null;
  const openLesson = async () => {
    const lessons = (await marks(page, shown(LESSON))).count;
    const sound = path.join(out, `first-words-${lessons + 1}-sound.raw`);
    firstWords = { sound, prefix: `first-words-${lessons + 1}`, recording: recordSound(page, sound) };
    await tapScene(page, MENU, 150, menuRow(1));
    return waitForMark(page, shown(LESSON), lessons + 1, 10000);
  };

  test(`a tap on lesson 1 shows the lesson within ${LIMITS.tapToLessonMs} ms, with that row in its header, on the screen as on the canvas`, async () => {
    const menu = await decodePng(page, fs.readFileSync(menuPng));
    const shownAt = await openLesson();
    figures.tapToLessonMs = Math.round(shownAt - (await lastTap(page)));
    assert.ok(figures.tapToLessonMs <= LIMITS.tapToLessonMs, `the lesson came ${figures.tapToLessonMs} ms after the tap`);
    await sleep(500);
    const lesson = await canvasPixels(page);
    const shot = await decodePng(page, await page.screenshot(path.join(out, 'lesson-screen.png')));
    const after = await canvasPixels(page);
    assert.deepEqual([lesson.width, lesson.height], [LESSON.width, LESSON.height]);
    assertHeaderIsRow(menu, lesson, 1, 2);
    const box = await canvasBox(page);
    assert.ok(Math.abs(box.width / box.height - 800 / 600) < 0.01, 'the lesson keeps its proportions');
    assert.ok(box.width <= 900 && box.height <= 720 && (box.width >= 899 || box.height >= 719), 'and fills the page');
    const wrong = Math.min(onScreen(shot, lesson, box, 1), onScreen(shot, after, box, 1));
    assert.ok(wrong <= SCREEN_SLACK * shot.width * shot.height, `${wrong} pixels of the screen are not the canvas's`);
  });

  // Heard in every engine: the whole lesson is played in fewer (below).
  test('the lesson\'s first words are heard at their ticks, each whole', async () => {
    // The lesson's first three phrases, before the second digit's.
    const introduction = await narration();
    const first = introduction.slice(0, 3);
    const judgeFirstWords = async () => {
      const { sound, prefix, recording } = firstWords;
      let cause = null;
      // Where each phrase's first word was heard, by the phrase's text.
      const at = {};
      let from = 0;
      try {
        for (const { text, words } of first) {
          for (const [i, key] of words.entries()) {
            const found = await hear(sound, from, 15, key);
            if (i === 0) at[text] = found.offset;
            from = found.offset + 2;
          }
        }
        await sleep(1500);  // item1 to its end
      } catch (error) {
        cause = Object.assign(error, { notHeard: true });
      } finally {
        await recording.stop();
      }
      const stalls = recording.stalls();
      const into = {};
      const expected = narrationWords(first);
      // The words heard until half a second before the second digit's phrase is due.
      const seconds = ticksApart(introduction, 'start0', 'figure 2') - 0.5 + (at.start0 ?? 0) / 2 / RATE;
      const { words, clips } = await judgeSound(sound, prefix, { expected, tapStarts: [0], stalls, seconds }, into);
      const ticks = judgeTicks(at, stalls, introductionTicks(introduction, INTRODUCTION_PAIRS.slice(0, 2)), into);
      figures.firstWordLateMs = into.firstWordLateMs;
      figures.firstWordsPhraseSilenceMs = into.phraseSilenceMs;
      // Whether this engine tells when its audio is heard, whether it tells
      // the audio's stops (from heard or rendered times), and the stops.
      const block = recording.blocks[0];
      figures.firstWordsAudio = {
        timed: recording.heardAt(0) !== null,
        stopsSeen: block !== undefined && (block.heardAt ?? block.renderedAt ?? null) !== null,
        stalls: stallSummary(stalls),
      };
      const wordsLaid = words.length > 0 && words.every((fault) => explain(fault, stalls).stall);
      const faults = [...words, ...ticks, ...clips];
      return faults.length || cause ? faultsError(faults, stalls, cause, wordsLaid) : null;
    };
    for (let play = 1; ; play++) {
      const error = await judgeFirstWords();
      if (!error) return;
      if (!error.excusable || play === LESSON_PLAYS) {
        if (error.excusable) error.message = `the browser's audio stopped by every fault in each of ${play} plays; in the last:\n${error.message}`;
        throw error;
      }
      console.log(`the lesson's first words, play ${play}: every fault lies by a stop of the browser's audio; once more:\n${error.message}`);
      const menus = (await marks(page, shown(MENU))).count;
      await tapScene(page, LESSON, 780, 30);
      await waitForMark(page, shown(MENU), menus + 1, 10000);
      await openLesson();
    }
  });

  // A child taps a jar while the introduction still speaks, which skips
  // the rest of it, waits for the call to choose, and taps another jar:
  // the game names it, counts its strawberries one a tick, and praises.
  // Jar 3 of lesson 1 has the most to count.
  const JAR = 3;
  test(`a tap on jar ${JAR} is answered at once, and its strawberries are counted aloud`, async () => {
    // From the call to choose on: the tap's phrase, then the count (jar 3:
    // "figure 3", "1th", "2th", "item3") and the praise.
    const plan = await narration({ chosen: [JAR] });
    const fromCall = plan.slice(plan.findIndex(({ text }) => text === 'letspress'));
    const [, ...words] = narrationWords(fromCall);
    const judgeJar = async (play) => {
      const prefix = `jar-${play}`;
      const sound = path.join(out, `${prefix}-sound.raw`);
      const recording = recordSound(page, sound);
      const found = [];
      let call = null;
      let tappedAt = null;
      let cause = null;
      try {
        const skip = jarPoint(1, -1);
        await tapScene(page, LESSON, skip.x, skip.y);
        call = await hear(sound, 0, 10, 'letspress');
        // The child listens to the call to its end.
        await sleep((1000 * (call.end - call.offset)) / 2 / RATE + 200);
        const jar = jarPoint(JAR);
        await tapScene(page, LESSON, jar.x, jar.y);
        tappedAt = await lastTap(page);
        let from = call.offset + 2;
        for (const key of words) {
          found.push(await hear(sound, from, 10, key));
          from = found.at(-1).offset + 2;
        }
        await sleep(1500);  // "press" to its end
      } catch (error) {
        cause = Object.assign(error, { notHeard: true });
      } finally {
        await recording.stop();
      }
      const stalls = recording.stalls();
      const into = {};
      // Judged from the call on: what the introduction said before the
      // skip took effect depends on when the tap came.
      // The tap's phrase, "item3 count", is one phrase here (in the quiz a
      // tap's " count" may follow the question's last word closely).
      const { words: wordFaults, clips } = await judgeSound(sound, prefix, {
        expected: narrationWords(fromCall), tapStarts: tapStartsOf(fromCall), stalls, fromByte: call ? call.offset : 0,
        phrases: (a, b) => a === `item${JAR}` && b === 'count',
      }, into);
      const heardAt = found[0] ? recording.heardAt(found[0].offset) : null;
      const ms = heardAt === null || tappedAt === null ? null : Math.round(heardAt - tappedAt);
      // Where the tap's time goes, in every engine, also where none tells
      // when a sound is heard: to the clip asked for, the lead it is
      // started with on the audio clock, and the latencies the context
      // tells of itself.
      const started = tappedAt === null ? null : await page.evaluate((t) => window.zentrovikTest.starts.find((s) => s.time >= t) || null, tappedAt);
      const split = started && {
        clipAskedMs: Math.round(started.time - tappedAt),
        leadMs: Math.round(1000 * (started.when - started.clock)),
        baseLatencyMs: started.baseLatency === null ? null : Math.round(1000 * started.baseLatency),
        outputLatencyMs: started.outputLatency === null ? null : Math.round(1000 * started.outputLatency),
      };
      figures.jar = { tapToSoundMs: ms, ...split, phraseSilenceMs: into.phraseSilenceMs, plays: play, stalls: stallSummary(stalls) };
      console.log(`a tap on jar ${JAR}, play ${play}: ${JSON.stringify(figures.jar)}`);
      const wordsLaid = wordFaults.length > 0 && wordFaults.every((fault) => explain(fault, stalls).stall);
      // The clip is started a render quantum, 128 frames, after the audio
      // clock (platform/web/SoundChannel.cpp).
      const quantumMs = Math.round((1000 * 128) / RATE);
      const leadFaults = split && split.leadMs > quantumMs ? [{ what: `the tap's clip was started ${split.leadMs} ms ahead of the audio clock` }] : [];
      const faults = [...wordFaults, ...clips, ...leadFaults, ...(found[0] ? tapAnswerFault(ms, stalls, found[0].offset) : [])];
      return faults.length || cause ? faultsError(faults, stalls, cause, wordsLaid) : null;
    };
    for (let play = 1; ; play++) {
      const error = await judgeJar(play);
      if (!error) return;
      if (!error.excusable || play === LESSON_PLAYS) {
        if (error.excusable) error.message = `the browser's audio stopped by every fault in each of ${play} plays; in the last:\n${error.message}`;
        throw error;
      }
      console.log(`a tap on jar ${JAR}, play ${play}: every fault lies by a stop of the browser's audio; once more:\n${error.message}`);
      const menus = (await marks(page, shown(MENU))).count;
      await tapScene(page, LESSON, 780, 30);
      await waitForMark(page, shown(MENU), menus + 1, 10000);
      const lessons = (await marks(page, shown(LESSON))).count;
      await tapScene(page, MENU, 150, menuRow(1));
      await waitForMark(page, shown(LESSON), lessons + 1, 10000);
      await sleep(4500);  // into the introduction, past its first digit
    }
  });

  test('the lesson exit button brings the menu back; the web-site row opens a separate tab', async () => {
    // The exit button is at the right end of the header.
    const menus = (await marks(page, shown(MENU))).count;
    await tapScene(page, LESSON, 780, 30);
    await waitForMark(page, shown(MENU), menus + 1, 10000);
    if (browser.can.cdp) {
      const opened = browser.browser.waitForTarget((target) => target.url().startsWith(publisherUrl), { timeout: 10000 });
      await tapScene(page, MENU, 150, menuRow(4));
      const tab = await opened;
      const session = await browser.browser.target().createCDPSession();
      const { targetInfos } = await session.send('Target.getTargets');
      const info = targetInfos.find((t) => t.url.startsWith(publisherUrl));
      assert.equal(info.canAccessOpener, false, 'the new tab has no way back to the game');
      await session.detach();
      const other = await tab.page();
      if (other) await other.close();
      await page.page.bringToFront();
    } else {
      // Other drivers cannot look into the new tab's opener; it is enough
      // that one opens and the game goes on.
      const before = await browser.pageCount();
      await tapScene(page, MENU, 150, menuRow(4));
      const end = Date.now() + 10000;
      while ((await browser.pageCount()) === before && Date.now() < end) await sleep(100);
      assert.equal(await browser.pageCount(), before + 1, 'a tab opens');
      // Firefox shows the new tab and hides the game's, whose next page
      // would then never draw: the game's tab is brought back, as a
      // family would.
      if (page.page) {
        for (const other of await browser.browser.pages()) {
          if (other.url().startsWith(publisherUrl)) await other.close();
        }
        await page.page.bringToFront();
      }
    }
  });

  test('the exit row ends the game on a start screen, and a tap starts it again', async () => {
    await tapScene(page, MENU, 150, menuRow(5));
    await waitForMark(page, 'zentrovik-ended', 1, 10000);
    assert.equal(await page.evaluate(() => document.getElementById('canvas').hidden), true);
    assert.equal(await page.evaluate(() => document.getElementById('ended').hidden), false);
    const button = await page.evaluate(() => {
      const r = document.getElementById('again').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await reloaded(page, () => page.tap(button.x, button.y), shown(MENU));
  });

  // Measured against the same browser showing an empty page, whose own
  // share (its driver, its timers) differs from engine to engine and from
  // moment to moment by a percent or two (Firefox): a page that does not
  // sleep takes several percent more.
  test('the page sleeps while the menu waits', async () => {
    await sleep(6000);  // the service worker's first pass is over
    const seconds = 10;
    const percentOfACore = async () => {
      const cpu = await processTreeSeconds(browser.pid);
      await sleep(seconds * 1000);
      return Number(((100 * ((await processTreeSeconds(browser.pid)) - cpu)) / seconds).toFixed(2));
    };
    figures.menuIdleCpuPercent = await percentOfACore();
    await page.goto('about:blank');
    await sleep(1000);
    figures.blankPageCpuPercent = await percentOfACore();
    const added = figures.menuIdleCpuPercent - figures.blankPageCpuPercent;
    assert.ok(added < 3, `the menu used ${figures.menuIdleCpuPercent}% of a core, an empty page ${figures.blankPageCpuPercent}%`);
  });
});

// CPU seconds used by a process and all its descendants (from /proc, in
// the kernel's clock ticks of 1/100 s).
async function processTreeSeconds(pid) {
  const rows = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      rows.push([Number(name), Number(fields[1]), (Number(fields[11]) + Number(fields[12])) / 100]);
    } catch {
      // the process has gone
    }
  }
  const inTree = new Set([pid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [p, parent] of rows) {
      if (!inTree.has(p) && inTree.has(parent)) {
        inTree.add(p);
        grew = true;
      }
    }
  }
  return rows.filter(([p]) => inTree.has(p)).reduce((sum, [, , seconds]) => sum + seconds, 0);
}

// --- a whole lesson by taps, with its sound ---------------------------------

// The page's main thread held 50 ms in every 200, as a slow tablet's
// browser may hold it (layout, collection, other tabs): the game runs its
// phrases there, yet each clip, once started on the audio
// clock, must be heard whole.
const BUSY = { everyMs: 200, holdMs: 50 };
function holdMainThread(page) {
  return page.evaluate(({ everyMs, holdMs }) => {
    const busy = { since: performance.now(), times: 0 };
    window.zentrovikBusy = busy;
    setInterval(() => {
      const end = performance.now() + holdMs;
      while (performance.now() < end) { /* held */ }
      busy.times++;
    }, everyMs);
  }, BUSY);
}

// The ticks between the words heard at `at` (byte offsets, by name), in
// the recording's clock with the stops put back: a word that came right
// after a stop may be late by that stop. Gives the faults, and the first
// word's lateness into `into`.
function judgeTicks(at, stalls, ticks, into) {
  const faults = [];
  const when = (name) => heardSeconds(stalls, at[name]);
  for (const { a, b, seconds, lateStart = 0 } of ticks) {
    if (at[a] === undefined || at[b] === undefined) continue;
    const gap = when(b) - when(a);
    if (a === 'start0') into.firstWordLateMs = Math.round(1000 * (seconds - gap));
    const early = seconds - 0.15 - lateStart - delayNear(stalls, at[a]) / 1000;
    const late = seconds + 0.15 + delayNear(stalls, at[b]) / 1000;
    if (gap < early || gap > late) {
      faults.push({ what: `'${b}' comes ${gap.toFixed(3)} s after '${a}', not ${seconds} s `
        + `(${early.toFixed(2)} to ${late.toFixed(2)} s, the audio's stops around them allowed for)` });
    }
  }
  return faults;
}

// What a play's sound says about the game, judged once the play is over
// and every stop of its audio is known: the words against those expected,
// every clip whole, cut only by a tap's answer. Gives the faults of each.
async function judgeSound(sound, prefix, { expected, tapStarts, stalls, seconds = Infinity, fromByte = 0, phrases = () => false }, into) {
  const { stdout: list } = await run('python3', [clipsPy, 'list', sound, wavs]);
  const heard = parseList(list).filter(({ offset }) => offset >= fromByte && offset < seconds * 2 * RATE);
  // The silences inside phrases, between the words that only ever follow
  // each other in one phrase (and those `phrases` adds).
  const lengths = await clipBytes();
  const pairs = heard.slice(1).map((b, i) => [heard[i], b])
    .filter(([a, b]) => ONE_PHRASE(a.key, b.key) || phrases(a.key, b.key))
    .map(([a, b]) => [{ ...a, end: a.offset + lengths[a.key] }, b]);
  const pauses = phraseSilences(pairs, PHRASE_SILENCE_MS);
  // clips.py does not look for the two clips it cannot find (see there).
  const looked = expected.map((key, index) => ({ key, index })).filter(({ key }) => !NOT_LOOKED_FOR.has(key));
  const { matched, faults: words } = compareWords(looked.map(({ key }) => key), heard);
  // As clips.py reads a narration: each key a phrase of its own, not timed.
  fs.writeFileSync(path.join(out, `${prefix}-expected.txt`), expected.map((key) => `- ${key}\n`).join(''));
  const compared = await run('python3', [clipsPy, 'check', sound, wavs, path.join(out, `${prefix}-expected.txt`)])
    .catch((error) => error);
  fs.writeFileSync(path.join(out, `${prefix}-clips-compared.txt`), compared.stdout);

  const tapOffsets = tapStarts.map((i) => matched.get(looked.findIndex(({ index }) => index === i)))
    .filter(Boolean).map((word) => word.offset);
  // clips.py takes a clip stopped by the next for a cut unless a tap came
  // just before the next; the taps are given as the words they started,
  // a hundredth of a second early, and clipFaults then holds each to them.
  const tapsFile = path.join(out, `${prefix}-taps.txt`);
  fs.writeFileSync(tapsFile, tapOffsets.map((offset) => `${(offset / (2 * RATE) - 0.01).toFixed(4)}\n`).join(''));
  const result = await run('python3', [clipsPy, 'whole', sound, wavs, '--taps', tapsFile]).catch((error) => error);
  fs.writeFileSync(path.join(out, `${prefix}-clips-whole.txt`), result.stdout);
  // Recorded whether or not the lesson passes: they are the figures
  // compared between the quiet and the busy page.
  const summary = result.stdout.match(/clips (\d+) whole (\d+) replaced (\d+) gaps (\d+) cuts (\d+)/);
  if (summary) {
    into.lessonClips = { heard: Number(summary[1]), whole: Number(summary[2]), replacedByTheNext: Number(summary[3]),
      gaps: Number(summary[4]), cuts: Number(summary[5]) };
  }
  if (pauses.silences.length) {
    into.phraseSilenceMs = { median: median(pauses.silences), max: Math.max(...pauses.silences), between: pauses.silences.length };
  }
  const clips = [...clipFaults(parseWhole(result.stdout), tapOffsets), ...pauses.faults];
  if (!summary || Number(summary[1]) === 0) clips.push({ what: `nothing was heard:\n${result.stdout}` });
  return { words, clips };
}

// A part's faults as its error, each laid to the stop of the audio near it
// if there is one. `excusable` when every fault is, and a word the play
// waited for in vain (`cause`) is among the missing words, all by stops
// (`wordsLaid`); anything else that failed the play is never excused.
function faultsError(faults, stalls, cause = null, wordsLaid = false) {
  const explained = faults.map((fault) => (fault.from === undefined ? fault : explain(fault, stalls)));
  const lines = explained.map((f) => `  ${f.what}${f.stall ? ` (the audio stopped ${f.stall}, nearby)` : ''}`);
  const laid = explained.filter((f) => f.stall).length;
  const error = new Error([
    ...(cause ? [cause.message] : []),
    ...(faults.length ? [`${faults.length} fault${faults.length === 1 ? '' : 's'}, ${laid} by a stop of the browser's audio:`, ...lines] : []),
  ].join('\n'));
  error.excusable = (cause ? Boolean(cause.notHeard) && wordsLaid : faults.length > 0) && laid === faults.length;
  return error;
}

// The lesson's journey, played once in a browser of its own: its sound
// recorded into files named with `prefix`, its figures kept in `into`.
// Gives what went wrong in each of its parts, and where the browser's
// audio stopped meanwhile.
async function playLesson({ prefix, into, busy }) {
  const sound = path.join(out, `${prefix}-sound.raw`);
  // What the lesson was told: the jars tapped freely, the numbers it asked
  // for and the jars tapped as answers; its narration follows from them.
  const chosen = [];
  const asked = [];
  const answers = [];
  const introduction = await narration();
  // Where the introduction's phrases were heard (by their texts), and each
  // jar tap's answer.
  const at = {};
  const jarTaps = [];
  let from = 0;
  let browser;
  let page;
  let recording;
  async function heard(seconds, ...keys) {
    try {
      const found = await hear(sound, from, seconds, ...keys);
      from = found.offset + 2;
      return found;
    } catch (error) {
      const state = await page.evaluate(() => window.zentrovikTest.state()).catch((e) => e.message);
      error.message += `\nthe page: ${JSON.stringify(state)}`;
      error.notHeard = true;
      throw error;
    }
  }

  async function listen() {
    await tapScene(page, MENU, 150, menuRow(1));
    await waitForMark(page, shown(LESSON), 1, 10000);
    for (const { text, words } of introduction) at[text] = (await heard(15, words[0])).offset;
  }

  async function journey() {
    let nudge = 0;
    const tapJar = async (k) => {
      nudge = (nudge + 1) % 3;
      const { x, y } = jarPoint(k, nudge - 1);
      await tapScene(page, LESSON, x, y);
    };
    const items = ['item1', 'item2', 'item3'];
    let round = 0;
    for (const jar of [2, 3, 1]) {
      round++;
      const tapsBefore = (await page.evaluate(() => window.zentrovikTest.taps)).length;
      await tapJar(jar);
      chosen.push(jar);
      const first = await heard(15, `item${jar}`);
      const taps = await page.evaluate(() => window.zentrovikTest.taps);
      jarTaps.push({ offset: first.offset, tappedAt: taps[tapsBefore].time });
      await heard(15, 'figure');
      if (round < 3) await heard(30, 'press');
    }
    await heard(20, 'ask0');
    asked.push(Number((await heard(10, ...items)).key.slice(4)));
    for (let q = 1; q <= 4; q++) {
      const target = asked.at(-1);
      const answer = q % 2 ? target : (target % 3) + 1;
      const judgement = q % 2 ? 'true' : 'false';
      await tapJar(answer);
      answers.push(answer);
      assert.equal((await heard(20, 'true', 'false')).key, judgement, `question ${q}`);
      if (q < 4) {
        await heard(10, 'ask0');
        asked.push(Number((await heard(10, ...items)).key.slice(4)));
        assert.notEqual(asked.at(-1), target);
      }
    }
    await heard(20, 'prize');
    await heard(30, 'congratulation');
    await heard(20, 'molod');
    await waitForMark(page, shown(MENU), 2, 15000);
    await sleep(1500);
    if (busy) {
      const held = await page.evaluate(() => ({ ...window.zentrovikBusy, ms: performance.now() - window.zentrovikBusy.since }));
      into.mainThreadHeld = { times: held.times, seconds: Math.round(held.ms / 1000) };
      assert.ok(held.times > held.ms / BUSY.everyMs / 2, `the main thread was held ${held.times} times in ${held.ms} ms`);
    }
  }

  const played = {};
  try {
    browser = await launch();
    page = await browser.newPage();
    await page.goto(siteUrl);
    await waitForMark(page, shown(MENU));
    recording = recordSound(page, sound);
    if (busy) await holdMainThread(page);
    for (const [part, play] of Object.entries({ introduction: listen, journey })) {
      await play().catch((error) => { played[part] = error; });
    }
  } finally {
    if (recording) await recording.stop();
    await close(browser);
  }

  // Judged with every stop of the audio known, against the narration of
  // what the lesson was told; the phrases a tap started are the lesson's
  // first, after the tap on the menu, and those answering the jars.
  const stalls = recording.stalls();
  const plan = await narration({ chosen, asked, answered: answers });
  const { words, clips } = await judgeSound(sound, prefix,
    { expected: narrationWords(plan), tapStarts: [0, ...tapStartsOf(plan)], stalls }, into);
  const ticks = judgeTicks(at, stalls, introductionTicks(introduction), into);
  // Each jar's answer in the page's time, less the stops around it.
  const tapFaults = [];
  const answered = jarTaps.map(({ offset, tappedAt }) => {
    const heardAt = recording.heardAt(offset);
    if (heardAt === null) return null;
    const ms = Math.round(heardAt - tappedAt);
    tapFaults.push(...tapAnswerFault(ms, stalls, offset));
    return ms;
  }).filter((ms) => ms !== null);
  into.jarTapToSoundMs = answered.length ? Math.max(...answered) : null;
  // Each tap's own, in the order tapped.
  into.jarTapsToSoundMs = answered;

  const errors = {};
  const wordsLaid = words.length > 0 && words.every((fault) => explain(fault, stalls).stall);
  const judge = (part, faults, cause) => {
    if (faults.length || cause) errors[part] = faultsError(faults, stalls, cause, wordsLaid);
  };
  judge('introduction', ticks, played.introduction);
  judge('journey', [...words, ...tapFaults], played.journey);
  judge('whole', clips);
  return { errors, stalls };
}

// The stops of the browser's audio in a play, in milliseconds, summed up.
const stallSummary = (stalls) => ({
  count: stalls.length,
  maxMs: Math.max(0, ...stalls.map((s) => s.ms)),
  totalMs: stalls.reduce((sum, s) => sum + s.ms, 0),
});

function wholeLesson({ title, prefix, into, busy = false }) {
  describe(`${engine}: ${title}`, () => {
    let played;
    let plays = 0;
    before(async () => {
      do {
        plays++;
        const figuresOfPlay = {};
        played = await playLesson({ prefix: plays === 1 ? prefix : `${prefix}-${plays}`, into: figuresOfPlay, busy });
        Object.assign(into, figuresOfPlay, { lessonPlays: plays, audioStalls: stallSummary(played.stalls) });
        const failed = Object.entries(played.errors);
        if (failed.length === 0) break;
        const { count, maxMs, totalMs } = stallSummary(played.stalls);
        const excused = failed.every(([, error]) => error.excusable);
        console.log(`${title}, play ${plays} failed (${failed.map(([part, error]) => `${part}: ${error.message.split('\n')[0]}`).join('; ')}); `
          + `the browser's audio stopped ${count} time${count === 1 ? '' : 's'} while the page kept time (up to ${maxMs} ms, ${totalMs} ms in all); `
          + (excused ? `every fault lies by one of those stops${plays < LESSON_PLAYS ? ': once more' : ''}` : 'a fault lies away from every stop: failed'));
        if (!excused) break;
      } while (plays < LESSON_PLAYS);
    });
    const judged = (part) => () => {
      const error = played.errors[part];
      if (!error) return;
      if (error.excusable) {
        error.message = `the browser's audio stopped by every fault in each of ${plays} plays; in the last:\n${error.message}`;
      }
      throw error;
    };
    test('the introduction is heard at its ticks', judged('introduction'));
    test('jars, quiz, prize and farewell: every word expected, each tap answered at once; the menu comes back',
      judged('journey'));
    test('every clip of the lesson is heard whole, none over the end of the one before, none cut but by a tap',
      judged('whole'));
  });
}

// The whole lesson takes two minutes a play: it is played in Chromium,
// whose audio timestamps tell a stop of the browser's audio from a fault of
// the game, once as it is and once with the page's main thread held, where
// the game runs its phrases. The other engines hear the lesson's first
// words (above), and play the whole lesson too with ZENTROVIK_WHOLE_LESSON=1.
if (engine === 'chromium' || process.env.ZENTROVIK_WHOLE_LESSON === '1') wholeLesson({ title: 'a whole lesson 1 played by taps', prefix: 'lesson', into: figures });
if (engine === 'chromium') {
  figures.busyMainThread = {};
  wholeLesson({
    title: `a whole lesson 1 played by taps, the main thread held ${BUSY.holdMs} ms in every ${BUSY.everyMs}`,
    prefix: 'busy-lesson',
    into: figures.busyMainThread,
    busy: true,
  });
}

// --- the speech file never comes ---------------------------------------------
// The game's own fallback, the same in every engine: its own server answers
// 404 for the speech file and logs each ask.
describe(`${engine}: without its speech file`, () => {
  let browser;
  let server;
  after(async () => {
    if (server) server.kill();
    await close(browser);
  });

  test('the game goes on in silence and answers every tap', async () => {
    const log = path.join(out, 'served-no-voice.log');
    fs.rmSync(log, { force: true });
    const host = await serveSite(site, ['--missing', '/voice.bin', '--log', log]);
    server = host.server;
    browser = await launch();
    const page = await browser.newPage();
    const sound = path.join(out, 'no-voice-sound.raw');
    await page.goto(host.url);
    await waitForMark(page, shown(MENU));
    const recording = recordSound(page, sound);
    await tapScene(page, MENU, 150, menuRow(1));
    await waitForMark(page, shown(LESSON), 1, 10000);
    await sleep(9000);  // past the page's last try for the file
    // The page's own asks come before the service worker's (which asks for
    // every file as it installs, once the page has given up).
    const served = fs.readFileSync(log, 'utf8').split('\n');
    const workerAt = served.findIndex((line) => line.startsWith('/sw.js '));
    const asked = served.slice(0, workerAt < 0 ? served.length : workerAt).filter((line) => line.startsWith('/voice.bin ')).length;
    assert.equal(asked, 3, 'the page tries three times');
    // A jar, then the exit button: the lesson's phrases do not wait for clips
    // that will never come.
    await tapScene(page, LESSON, 241 + 53, 90 + 80);
    await sleep(1000);
    await tapScene(page, LESSON, 780, 30);
    await waitForMark(page, shown(MENU), 2, 10000);
    assert.equal(await page.evaluate(() => document.getElementById('failed').hidden), true);
    await recording.stop();
    const { stdout } = await run('python3', [clipsPy, 'list', sound, wavs]);
    assert.equal(stdout.trim(), '', `nothing is heard, yet this was:\n${stdout}`);
  });
});

// --- the menu's picture, before the program ------------------------------------
// The page shows the menu's picture as soon as it is in, where the game's
// menu will be, while the program is still on its way (held back here by
// the server); a tap on it is made on the game's menu once that runs.
const PROGRAM_HELD_MS = 4000;
describe(`${engine}: the menu's picture, while the program is on its way`, () => {
  let browser;
  let server;
  let page;
  before(async () => {
    const served = await serveSite(site, ['--hold', `/zentrovik.wasm:${PROGRAM_HELD_MS}`]);
    server = served.server;
    browser = await launch();
    page = await browser.newPage();
    await page.goto(served.url);
  });
  after(async () => {
    if (server) server.kill();
    await close(browser);
  });

  test('is the menu, pixel for pixel, before the program runs; a tap on lesson 2 there opens lesson 2 once it does', async () => {
    await waitForMark(page, 'zentrovik-menu-picture', 1, 20000);
    assert.equal((await marks(page, 'zentrovik-started')).count, 0, 'the program is still on its way');
    const menu = await decodePng(page, fs.readFileSync(menuPng));
    // 900x720 fits the 300x360 menu twice over, centred, as the canvas will;
    // the progress bar lies along the screen's foot, over its last 4 pixels.
    const shot = await decodePng(page, await page.screenshot(path.join(out, 'menu-picture-screen.png')));
    assert.equal(differing(menu, shot, { scale: 2, left: 150, top: 0, height: 358 }), 0);
    await page.tap(150 + 2 * 150, 2 * menuRow(2));
    const shownAt = await waitForMark(page, shown(LESSON), 1, PROGRAM_HELD_MS + 30000);
    assert.ok(shownAt >= (await marks(page, 'zentrovik-started')).time, 'the lesson opens once the game runs');
    await sleep(500);
    assertHeaderIsRow(menu, await canvasPixels(page), 2, 1);
    assert.deepEqual((await misdeeds(page)).errors, []);
  });
});

// --- offline, with and without the host's headers ------------------------------
// On a host that sends no headers at all (as free static hosts do) and on
// one that sends the site's, after one visit the game starts with the
// server gone, from the files the service worker has kept: every file of
// the site.
for (const host of ['plain', 'headers']) {
  describe(`${engine}: served ${host === 'plain' ? 'with no headers at all' : 'with headers'}, then with no network`, () => {
    let browser;
    let server;
    let url;
    let page;
    const startServer = async () => {
      ({ server, url } = await serveSite(site, [...(host === 'plain' ? ['--plain'] : []),
        '--log', path.join(out, `served-offline-${host}.log`)]));
    };
    before(async () => {
      await startServer();
      browser = await launch();
    });
    after(async () => {
      if (server) server.kill();
      await close(browser);
    });

    test('the game runs, the page not isolated', async () => {
      page = await browser.newPage();
      await page.goto(url);
      await waitForMark(page, shown(MENU), 1, 90000);
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
      assert.deepEqual((await misdeeds(page)).foreign, []);
    });

    // The same page as the first visit, as a family reloads it on the road.
    test('with the network gone, a reload still starts the game, and another', async () => {
      // The files are kept once the service worker is in charge of the page.
      await page.waitFor(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
      const wanted = ['', ...fs.readdirSync(site, { recursive: true })
        .filter((name) => fs.statSync(path.join(site, name)).isFile())
        .filter((name) => !/(^_headers|\.gz|^sw\.js|^index\.html)$/.test(name))].map((file) => `/${file}`);
      const kept = () => page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        const names = await caches.keys();
        const cache = await caches.open(names.find((n) => n.startsWith('zentrovik-')));
        return (await cache.keys()).map((r) => new URL(r.url).pathname);
      });
      let cached = [];
      for (const end = Date.now() + 20000; Date.now() < end; await sleep(250)) {
        cached = await kept();
        if (wanted.every((file) => cached.includes(file))) break;
      }
      for (const file of wanted) assert.ok(cached.includes(file), `${file} is kept for offline use`);
      server.kill();
      await sleep(500);
      for (let reload = 1; reload <= 2; reload++) {
        await reloaded(page, () => page.reload(), shown(MENU));
        assert.equal(await page.evaluate(() => document.getElementById('failed').hidden), true, `reload ${reload}`);
      }
      await tapScene(page, MENU, 150, menuRow(1));
      await waitForMark(page, shown(LESSON), 1, 10000);
    });
  });
}

// --- an update of the site ------------------------------------------------------
// The host's files change from one version to the next under a page that
// is open, and before a page opened after the update. Each page runs one
// version whole, the one its service worker kept, and the visit after the
// update's has been kept runs the new one whole. The two versions differ in
// the three scripts, each of which says its version as it runs, and the
// host sends no validators, the hardest case for telling old from new.
describe(`${engine}: an update of the site`, () => {
  let browser;
  let server;
  let url;
  const live = path.join(out, 'update-site');
  const versionOf = (page) => page.evaluate(() => [window.zentrovikPageVersion, window.zentrovikFailureVersion,
    window.zentrovikProgramVersion]);
  // The built site as version `n`: each script tells it, and the service
  // worker is made anew for the files, as tools/web.sh makes it.
  const putVersion = async (n) => {
    fs.rmSync(live, { recursive: true, force: true });
    fs.cpSync(site, live, { recursive: true });
    const say = { 'page.js': 'zentrovikPageVersion', 'failure.js': 'zentrovikFailureVersion', 'zentrovik.js': 'zentrovikProgramVersion' };
    for (const [file, name] of Object.entries(say)) {
      fs.appendFileSync(path.join(live, file), `\nwindow.${name} = ${n};\n`);
      fs.rmSync(path.join(live, `${file}.gz`), { force: true });
    }
    await run('python3', [path.join(root, 'tools/web-sw.py'), live, path.join(root, 'platform/web/site/sw.js')]);
    fs.rmSync(path.join(live, 'sw.js.gz'), { force: true });
  };
  // The files the page's service worker keeps, each as text where it is a script.
  const keptScripts = (page) => page.evaluate(async () => {
    const names = (await caches.keys()).filter((name) => name.startsWith('zentrovik-'));
    const kept = {};
    for (const name of names) {
      const cache = await caches.open(name);
      kept[name] = {};
      for (const file of ['page.js', 'failure.js', 'zentrovik.js']) {
        const answer = await cache.match(file);
        kept[name][file] = answer ? (await answer.text()).trim().split('\n').at(-1) : null;
      }
    }
    return kept;
  });
  const opened = async () => {
    const page = await browser.newPage();
    await page.goto(url);
    await waitForMark(page, shown(MENU), 1, 90000);
    return page;
  };
  before(async () => {
    await putVersion(1);
    ({ server, url } = await serveSite(live, ['--plain', '--no-validators', '--log', path.join(out, 'served-update.log')]));
    browser = await launch();
  });
  after(async () => {
    if (server) server.kill();
    await close(browser);
  });

  test('a page open through the update and one opened after it run the old version whole; the next visit the new', async () => {
    const first = await opened();
    assert.deepEqual(await versionOf(first), [1, 1, 1]);
    await first.waitFor(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    const oldKept = await keptScripts(first);
    assert.equal(Object.keys(oldKept).length, 1);
    assert.deepEqual(Object.values(oldKept)[0], {
      'page.js': 'window.zentrovikPageVersion = 1;', 'failure.js': 'window.zentrovikFailureVersion = 1;',
      'zentrovik.js': 'window.zentrovikProgramVersion = 1;',
    });

    await putVersion(2);
    // The page open through the update goes on: a lesson opens.
    await tapScene(first, MENU, 150, menuRow(1));
    await waitForMark(first, shown(LESSON), 1, 10000);
    assert.deepEqual(await versionOf(first), [1, 1, 1]);
    // A page opened now starts from what was kept, the old version whole,
    // while the new one is fetched and kept beside it.
    const second = await opened();
    assert.deepEqual(await versionOf(second), [1, 1, 1]);
    let kept = {};
    for (const end = Date.now() + 30000; Date.now() < end; await sleep(250)) {
      kept = await keptScripts(second);
      if (Object.keys(kept).length === 1 && !(Object.keys(kept)[0] in oldKept)) break;
    }
    assert.equal(Object.keys(kept).length, 1, `the old version's files are let go: ${JSON.stringify(kept)}`);
    assert.deepEqual(Object.values(kept)[0], {
      'page.js': 'window.zentrovikPageVersion = 2;', 'failure.js': 'window.zentrovikFailureVersion = 2;',
      'zentrovik.js': 'window.zentrovikProgramVersion = 2;',
    });
    // The visit after runs the new version whole.
    const third = await opened();
    assert.deepEqual(await versionOf(third), [2, 2, 2]);
    await tapScene(third, MENU, 150, menuRow(1));
    await waitForMark(third, shown(LESSON), 1, 10000);
    for (const page of [first, second, third]) assert.deepEqual((await misdeeds(page)).errors, []);
  });
});

// --- a jar's answer as the sound server plays it ------------------------------
// The page with nothing of the tests' in its audio (#no-recorder), in a
// browser that plays to the sound server as a family's does (Chromium on
// the screen of the tests' X server): lesson 1's jars tapped one by one,
// each once the one before has been answered, and when the server plays
// each answer, against the tap as the page had it. A child hears a tap
// answered within 60 ms as at once; the slowest of the three may take a
// little longer, for a shared test machine that holds a browser now and
// then (the limits are the median's and the slowest's).
// (A quiet of this long, from the answer's count on, ends its answer.)
const ANSWERED_QUIET_MS = 2500;
// A phone's processor against this machine's, as bench/phone.mjs has it.
const PHONE_CPU_SLOWDOWN = 4;
describe(`${engine}: a tap on a jar, as the sound server plays its answer`, () => {
    let browser;
    let page;
    let server;
    before(async () => {
      browser = await launch({ onScreen: true });
      page = await browser.newPage();
      server = recordServer(heardProgram, path.join(out, 'jars-server.raw'), RATE);
      await page.goto(`${siteUrl}#no-recorder`);
      await waitForMark(page, shown(MENU));
    });
    after(async () => {
      if (server) await server.stop();
      await close(browser);
    });

    // Until the last `ms` of the server's recording have been quiet.
    async function untilQuiet(ms, timeout) {
      const end = Date.now() + timeout;
      for (;;) {
        const samples = samplesOf(server.file);
        const from = samples.length - Math.round((ms * RATE) / 1000);
        if (from >= 0 && !samples.subarray(from).some((v) => Math.abs(v) >= LOUD)) return;
        if (Date.now() > end) throw new Error(`the sound server did not fall quiet for ${ms} ms within ${timeout} ms`);
        await sleep(200);
      }
    }

    // Lesson 1 opened from the menu, its introduction skipped, and its jars
    // tapped; the ms from each tap to its answer at the server.
    async function jarsHeard() {
      const lessons = (await marks(page, shown(LESSON))).count;
      await tapScene(page, MENU, 150, menuRow(1));
      await waitForMark(page, shown(LESSON), lessons + 1);
      await sleep(4500);  // into the introduction, past its first digit
      const skip = jarPoint(1, -1);
      await tapScene(page, LESSON, skip.x, skip.y);  // on to the call to choose
      await sleep(1000);
      const heard = [];
      // The last first: the tap that skipped the introduction was by jar 1.
      for (let jar = LESSON_TOP; jar >= 1; jar--) {
        await untilQuiet(ANSWERED_QUIET_MS, 30000);
        const at = jarPoint(jar, jar - 2);
        await tapScene(page, LESSON, at.x, at.y);
        const tapWall = (await lastTap(page)) + await pageToWallMs(page);
        await sleep(6000);  // past the count, five ticks after the tap
        const from = server.frameAt(tapWall);
        const onset = from === null ? null : firstLoud(samplesOf(server.file), from);
        heard.push(onset === null ? null : Math.round(server.playedAt(onset) - tapWall));
      }
      return heard;
    }

    function assertHeard(heard) {
      const times = heard.filter((ms) => ms !== null && ms >= 0);
      assert.equal(times.length, heard.length, `every jar answered: ${heard.join(', ')} ms after the taps`);
      assert.ok(median(times) <= LIMITS.jarHeardMs && Math.max(...times) <= LIMITS.jarHeardWorstMs,
        `the jars were heard ${heard.join(', ')} ms after their taps (at most ${LIMITS.jarHeardMs} ms, `
        + `one at most ${LIMITS.jarHeardWorstMs} ms)`);
    }

    test(`jars ${LESSON_TOP} to 1 are heard within ${LIMITS.jarHeardMs} ms of their taps`, async () => {
      const heard = await jarsHeard();
      figures.jarsHeardMs = heard;
      console.log(`jars ${LESSON_TOP} to 1, heard after their taps (ms): ${heard.join(', ')}`);
      assertHeard(heard);
    });

    // Only Chromium's driver can slow the CPU (its DevTools).
    if (engine === 'chromium') test(`and so with the CPU slowed ${PHONE_CPU_SLOWDOWN} times`, async () => {
      const menus = (await marks(page, shown(MENU))).count;
      await tapScene(page, LESSON, 780, 30);
      await waitForMark(page, shown(MENU), menus + 1, 10000);
      const session = await page.page.createCDPSession();
      await session.send('Emulation.setCPUThrottlingRate', { rate: PHONE_CPU_SLOWDOWN });
      const heard = await jarsHeard();
      await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      figures.jarsHeardSlowedMs = heard;
      console.log(`jars ${LESSON_TOP} to 1, the CPU slowed ${PHONE_CPU_SLOWDOWN} times, heard after their taps (ms): ${heard.join(', ')}`);
      assertHeard(heard);
    });
  });

// --- figures and pictures -----------------------------------------------------
describe(`${engine}: figures and screenshots`, () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await close(browser);
    fs.writeFileSync(path.join(out, `figures-${engine}.json`), `${JSON.stringify(figures, null, 2)}\n`);
    console.log('figures:', JSON.stringify(figures));
  });

  test('start-up within four times an empty SDL page\'s, and bytes of a first visit', async () => {
    const game = [];
    const empty = [];
    const log = path.join(out, 'served.log');
    for (let i = 0; i < 5; i++) {
      for (const [list, target, mark] of [[game, siteUrl, shown(MENU)], [empty, baselineUrl, 'empty-frame']]) {
        const context = await browser.newContext();
        try {
          const page = await context.newPage();
          const before = fs.existsSync(log) ? fs.statSync(log).size : 0;
          await page.goto(target);
          list.push(await waitForMark(page, mark, 1, 60000).catch((error) => {
            throw new Error(`visit ${i + 1} of ${target}: ${error.message}`);
          }));
          if (i === 0 && target === siteUrl) {
            await sleep(5000);  // the service worker's own pass over the files
            const lines = fs.readFileSync(log, 'utf8').slice(before).trim().split('\n');
            figures.firstVisitBytes = lines.reduce((sum, line) => sum + Number(line.split(' ')[1]), 0);
          }
        } finally {
          await context.close();
        }
      }
    }
    figures.startupMs = { game: game.map(Math.round), empty: empty.map(Math.round) };
    figures.startupRatio = Number((median(game) / median(empty)).toFixed(2));
    // WebKit does not revalidate what its service worker stores, so it
    // fetches the program and the speech twice.
    const limit = engine === 'webkit' ? 5.5e6 : 2.5e6;
    assert.ok(figures.firstVisitBytes < limit, `a first visit moves ${figures.firstVisitBytes} bytes`);
    // A start a family would notice as slow: four times the empty page's
    // (1.6 to 1.7 times here in every engine).
    assert.ok(figures.startupRatio <= 4, `the game's menu came in ${median(game)} ms, the empty page in ${median(empty)} ms`);
  });

  // Sizes and densities of tablets and phones are Chromium's emulation. Each is compared with
  // what it must show: the menu picture, the lesson's own canvas, scaled to
  // the screen's device pixels; held upright, the reference picture of the
  // lesson covered by the one that asks for the phone to be turned
  // (tests/web/golden/). The canvas itself is judged against its reference
  // once, at the tablet's size.
  test('screenshots at tablet and phone sizes show the scene, scaled sharp', { skip: engine !== 'chromium' && 'Chromium only' }, async () => {
    const sizes = [['tablet-landscape', 1280, 800, 2], ['tablet-portrait', 800, 1280, 2], ['phone', 390, 844, 3]];
    for (const [name, width, height, scale] of sizes) {
      const page = await browser.newPage({ width, height, deviceScaleFactor: scale, isMobile: true });
      await page.goto(siteUrl);
      await waitForMark(page, shown(MENU));
      await sleep(300);
      const menu = await decodePng(page, fs.readFileSync(menuPng));
      const menuShot = await decodePng(page, await page.screenshot(path.join(out, `${name}-menu.png`)));
      assert.deepEqual([menuShot.width, menuShot.height], [width * scale, height * scale]);
      const menuWrong = onScreen(menuShot, menu, await canvasBox(page), scale);
      figures.screenshotPixelsWrong = { ...figures.screenshotPixelsWrong, [`${name}-menu`]: menuWrong };
      assert.ok(menuWrong <= SCREEN_SLACK * menuShot.width * menuShot.height, `${name}: ${menuWrong} pixels of the screen are not the menu's`);
      await tapScene(page, MENU, 150, menuRow(1));
      await waitForMark(page, shown(LESSON), 1, 10000);
      await sleep(4500);
      const lesson = await canvasPixels(page);
      if (name === 'tablet-landscape') {
        // What the lesson holds past its first digit (the digit, its jar
        // and strawberry, every picture come), as a person approved it:
        // the canvas's own pixels, at half the scene's.
        figures.lessonScene = assertLikeGolden('lesson-first-digit', writePng(lesson), out,
          { ...SCENE_TOLERANCE, scale: (2 * lesson.width) / LESSON.width });
      }
      const lessonBytes = await page.screenshot(path.join(out, `${name}-lesson.png`));
      const lessonShot = await decodePng(page, lessonBytes);
      const lessonWrong = onScreen(lessonShot, lesson, await canvasBox(page), scale);
      figures.screenshotPixelsWrong[`${name}-lesson`] = lessonWrong;
      if (height > width) {
        // What the upright screen shows is the picture a person approved,
        // kept at the page's pixels (the tablet's at half of them, as it
        // has so many).
        const golden = name === 'phone' ? 'upright-phone' : `upright-${name}`;
        const tolerance = { ...UPRIGHT_TOLERANCE, scale: name === 'phone' ? scale : 2 * scale };
        figures.upright = { ...figures.upright, [name]: assertLikeGolden(golden, lessonBytes, out, tolerance) };
      } else {
        assert.ok(lessonWrong <= SCREEN_SLACK * lessonShot.width * lessonShot.height, `${name}: ${lessonWrong} pixels of the screen are not the lesson's`);
      }
      await page.close();
    }
  });
});
