// The page away from the happy path, in Debian's Chromium: browsers with
// no shared memory or no service workers, every way the game can fail to
// start, a phone held upright over a lesson, and the
// page's audio between taps. (A reload with the server gone is tried in
// every engine by browser.test.mjs.)
//
// Needs ZENTROVIK_SITE (the built site), ZENTROVIK_ROOT (the clone) and
// ZENTROVIK_OUT (for screenshots); starts its own servers.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import puppeteer from 'puppeteer-core';

import { FAILURE_TOLERANCE, UPRIGHT_TOLERANCE, assertLikeGolden } from './golden.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};
const site = env('ZENTROVIK_SITE');
const root = env('ZENTROVIK_ROOT');
const out = env('ZENTROVIK_OUT');
fs.mkdirSync(out, { recursive: true });

const MENU = 'zentrovik-scene-300x360';
const LESSON = 'zentrovik-scene-800x600';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function launch(extraArgs = []) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extraArgs],
  });
  browser.userDataDirectory = userDataDir;
  return browser;
}

async function close(browser) {
  if (!browser) return;
  await browser.close();
  fs.rmSync(browser.userDataDirectory, { recursive: true, force: true });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The site on a port of its own, with the headers of its _headers file or,
// plain, with none (as the simplest static host).
async function serve({ plain }) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}/`;
  const server = spawn('python3', [path.join(root, 'tools/web-serve.py'), site, String(port),
    ...(plain ? ['--plain'] : [])], { stdio: 'ignore' });
  const stopped = new Promise((resolve) => server.on('exit', resolve));
  for (let i = 0; ; i++) {
    try {
      await fetch(url, { method: 'HEAD' });
      break;
    } catch {
      if (i === 50) throw new Error(`the server on port ${port} did not start`);
      await sleep(100);
    }
  }
  return {
    url,
    async stop() {
      server.kill();
      await stopped;
    },
  };
}

async function newPage(browser, viewport = { width: 900, height: 720 }) {
  const page = await browser.newPage();
  await page.setViewport({ deviceScaleFactor: 1, hasTouch: true, ...viewport });
  return page;
}

async function waitForMark(page, name, count = 1, timeout = 60000) {
  await page.waitForFunction((n, c) => performance.getEntriesByName(n).length >= c,
    { timeout, polling: 50 }, name, count);
}

async function tapScene(page, scene, x, y) {
  const at = await page.evaluate((sw, sh, sx, sy) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + ((sx + 0.5) * r.width) / sw, y: r.top + ((sy + 0.5) * r.height) / sh };
  }, scene.width, scene.height, x, y);
  await page.touchscreen.tap(at.x, at.y);
}
const menuScene = { width: 300, height: 360 };
const lessonScene = { width: 800, height: 600 };
const lessonRow = 90;    // the menu's row of lesson 1
const exitButton = [780, 30];

// --- browsers that lack what some pages use --------------------------------------
// Made to happen in Chromium: the game starts all the same.
const lacking = {
  // As WebKitGTK: no shared memory. Chromium may add it to a page after
  // this has run, unless the name is taken for good.
  noSharedMemory: {
    name: 'no shared memory',
    prepare: (page) => page.evaluateOnNewDocument(() => {
      delete window.SharedArrayBuffer;
      Object.defineProperty(window, 'SharedArrayBuffer', { value: undefined, writable: false, configurable: false });
    }),
  },
  noWorkerPassing: {
    name: 'no headers from the host and the service worker passed by',
    plain: true,
    prepare: (page) => page.setBypassServiceWorker(true),
  },
  // As a private window in Firefox.
  noWorkers: {
    name: 'no headers from the host and no service workers in this browser',
    plain: true,
    prepare: (page) => page.evaluateOnNewDocument(() => {
      delete Navigator.prototype.serviceWorker;
    }),
  },
};

// A server with the site's headers and one with none, for the suite it is
// called in.
function bothServers() {
  const servers = {};
  before(async () => {
    servers.headers = await serve({ plain: false });
    servers.plain = await serve({ plain: true });
  });
  after(async () => {
    await servers.headers.stop();
    await servers.plain.stop();
  });
  return servers;
}

describe('in a browser that lacks what some pages use, the game starts', () => {
  const servers = bothServers();

  for (const way of Object.values(lacking)) {
    test(way.name, async () => {
      const browser = await launch();
      try {
        const page = await newPage(browser);
        await way.prepare(page);
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        await page.goto(way.plain ? servers.plain.url : servers.headers.url);
        await waitForMark(page, MENU, 1, 30000);
        assert.equal(await page.evaluate(() => document.getElementById('failed').hidden), true);
        assert.deepEqual(errors, []);
      } finally {
        await close(browser);
      }
    });
  }
});

// --- where the game cannot start ----------------------------------------------------
// Each cause the page can meet in Chromium, made to happen, with the words
// the parent must see. The advice names the browsers and the desktop game.
const failures = [
  {
    // V8 without its compilers, as in a browser's strictest security
    // setting, has no WebAssembly.
    name: 'no WebAssembly',
    args: ['--js-flags=--jitless'],
    title: 'Этот браузер не может запустить игру',
    golden: 'failure-no-webassembly',
  },
  ...['zentrovik.js', 'zentrovik.wasm'].map((file) => ({
    name: `${file} does not come`,
    block: (url) => url.endsWith(`/${file}`),
    title: 'Игра не загрузилась',
    detail: file,
    retry: true,
    // One of these as the parent sees it; the other differs from it only
    // in the file named, which is read above.
    golden: file === 'zentrovik.wasm' && 'failure-not-loaded',
  })),
  {
    name: 'zentrovik.wasm comes as a web page',
    answer: (url) => url.endsWith('/zentrovik.wasm') &&
      { status: 200, contentType: 'text/html', body: '<!doctype html><p>Not here</p>' },
    title: 'Игра не загрузилась',
    detail: 'zentrovik.wasm',
    retry: true,
  },
  {
    // A cache that answers for the program and then never delivers.
    name: 'the program stops coming halfway',
    hold: (url) => url.endsWith('/zentrovik.wasm'),
    title: 'Игра слишком долго не запускается',
    retry: true,
    within: 40000,
    golden: 'failure-too-slow',
  },
];

describe('where the game cannot start, the page says so in words for a parent', () => {
  const servers = bothServers();

  for (const cause of failures) {
    test(cause.name, async () => {
      const browser = await launch(cause.args);
      try {
        const page = await newPage(browser, { width: 390, height: 844, isMobile: true, deviceScaleFactor: 2 });
        if (cause.prepare) await cause.prepare(page);
        if (cause.block || cause.answer || cause.hold) {
          await page.setRequestInterception(true);
          page.on('request', (request) => {
            const url = request.url();
            if (cause.block && cause.block(url)) {
              request.abort();
            } else if (cause.answer && cause.answer(url)) {
              request.respond(cause.answer(url));
            } else if (!(cause.hold && cause.hold(url))) {
              request.continue();
            }
          });
        }
        const within = cause.within ?? 5000;
        const started = Date.now();
        await page.goto(cause.plain ? servers.plain.url : servers.headers.url, { waitUntil: 'domcontentloaded' });
        await page.waitForFunction(() => !document.getElementById('failed').hidden,
          { timeout: within - (Date.now() - started), polling: 50 });
        const tookMs = Date.now() - started;
        await sleep(300);
        const shot = await page.screenshot({ path: path.join(out, `failure-${cause.name.replace(/\W+/g, '-')}.png`) });
        const shown = await page.evaluate(() => {
          const box = document.querySelector('#failed .window').getBoundingClientRect();
          const hit = document.elementFromPoint(box.left + box.width / 2, box.top + 10);
          const visible = (id) => {
            const e = document.getElementById(id);
            return !e.hidden && e.getBoundingClientRect().height > 0;
          };
          return {
            onTop: !!hit && hit.closest('#failed') !== null,
            box: { width: box.width, height: box.height, bottom: box.bottom },
            title: document.getElementById('failure-title').textContent,
            text: document.getElementById('failed').innerText,
            retry: visible('retry'),
            splash: visible('loading'),
          };
        });
        assert.ok(shown.onTop, 'the failure window is on top');
        assert.ok(shown.box.width > 300 && shown.box.height > 200 && shown.box.bottom <= 844,
          `the window fits the phone: ${JSON.stringify(shown.box)}`);
        assert.equal(shown.splash, false, 'the empty bar is gone');
        assert.equal(shown.title, cause.title);
        for (const word of ['Chrome', 'Firefox', 'Safari', 'Edge', 'Windows']) {
          assert.ok(shown.text.includes(word), `the advice names ${word}:\n${shown.text}`);
        }
        assert.equal(shown.retry, !!cause.retry, 'a second try is offered where it may help');
        if (cause.detail) assert.ok(shown.text.includes(cause.detail), `the file is named:\n${shown.text}`);
        assert.ok(tookMs < within, `shown after ${tookMs} ms`);
        // And the window as the parent sees it: laid out, legible, nothing over it.
        if (cause.golden) assertLikeGolden(cause.golden, Buffer.from(shot), out, FAILURE_TOLERANCE);
      } finally {
        await close(browser);
      }
    });
  }

  test('the game stopping by a fault of its own after it has started', async () => {
    const browser = await launch();
    try {
      const page = await newPage(browser);
      await page.goto(servers.headers.url);
      await waitForMark(page, MENU);
      // An address past the program's memory handed back to its allocator,
      // which reads there and traps, as a fault of ours would.
      await page.evaluate(() => setTimeout(() => Module._free(0xffffff00), 0));
      await page.waitForFunction(() => !document.getElementById('failed').hidden, { timeout: 5000 });
      assert.equal(await page.$eval('#failure-title', (e) => e.textContent), 'Игра остановилась из-за ошибки');
      assert.equal(await page.$eval('#canvas', (e) => e.hidden), true);
    } finally {
      await close(browser);
    }
  });
});

// --- a phone held upright ------------------------------------------------------------
describe('a phone held upright', () => {
  let server;
  let browser;
  before(async () => {
    server = await serve({ plain: false });
    browser = await launch();
  });
  after(async () => {
    await close(browser);
    await server.stop();
  });

  const overlayShown = (page) => page.evaluate(() => {
    const turn = document.getElementById('turn');
    const box = turn.getBoundingClientRect();
    return getComputedStyle(turn).display !== 'none' && box.width > 0 && box.height > 0;
  });
  const upright = { width: 390, height: 844, isMobile: true, deviceScaleFactor: 3 };
  const sideways = { width: 844, height: 390, isMobile: true, deviceScaleFactor: 3, isLandscape: true };

  test('is asked to turn over the lesson, not over the menu or when turned', async () => {
    const page = await newPage(browser, upright);
    await page.goto(server.url);
    await waitForMark(page, MENU);
    assert.equal(await overlayShown(page), false, 'the menu fits upright');
    await sleep(300);
    await tapScene(page, menuScene, 150, lessonRow);
    await waitForMark(page, LESSON, 1, 10000);
    assert.equal(await overlayShown(page), true, 'over the lesson');
    // Between the introduction's first digit (4 s in) and its next step
    // (6 s): what shows through the picture that asks for the phone to be
    // turned is the same on every run.
    await sleep(4500);
    const uprightShot = await page.screenshot({ path: path.join(out, 'phone-upright-lesson.png') });
    assertLikeGolden('upright-phone', Buffer.from(uprightShot), out, UPRIGHT_TOLERANCE);
    await page.setViewport({ hasTouch: true, ...sideways });
    assert.equal(await overlayShown(page), false, 'turned');
    await page.screenshot({ path: path.join(out, 'phone-turned-lesson.png') });
    await page.setViewport({ hasTouch: true, ...upright });
    assert.equal(await overlayShown(page), true, 'upright again');
    // The tap goes where the canvas is once it has been fitted anew.
    await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().width <= window.innerWidth,
      { timeout: 5000 });
    await sleep(300);
    // A phone locked upright can still be played: taps pass to the game.
    await tapScene(page, lessonScene, ...exitButton);
    await waitForMark(page, MENU, 2, 10000);
    assert.equal(await overlayShown(page), false, 'back in the menu');
    await page.close();
  });
});

// --- the page's audio between taps -------------------------------------------------
describe('the page\'s audio', () => {
  let server;
  let browser;
  before(async () => {
    server = await serve({ plain: false });
    browser = await launch(['--autoplay-policy=user-gesture-required']);
  });
  after(async () => {
    await close(browser);
    await server.stop();
  });

  test('keeps running in a lesson while the game is silent, and sleeps in the menu and in a hidden tab', async () => {
    const page = await newPage(browser);
    // The page's one audio context, and the clips it plays, started and
    // ended.
    await page.evaluateOnNewDocument(() => {
      window.zentrovikTest = { contexts: [], started: 0, ended: 0 };
      const Context = window.AudioContext;
      window.AudioContext = class extends Context {
        constructor(...args) {
          super(...args);
          window.zentrovikTest.contexts.push(this);
        }
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        window.zentrovikTest.started++;
        this.addEventListener('ended', () => window.zentrovikTest.ended++);
        return start.apply(this, args);
      };
    });
    const audioState = () => page.evaluate(() => window.zentrovikTest.contexts.map((c) => c.state).join());
    const settled = () => sleep(300);

    await page.goto(server.url);
    await waitForMark(page, MENU);
    await tapScene(page, menuScene, 150, lessonRow);
    await waitForMark(page, LESSON, 1, 10000);
    // The introduction (its last phrase, which asks for a tap, comes 18 s
    // after the lesson opens), then the silence while the game waits.
    await sleep(20000);
    await page.waitForFunction(() => window.zentrovikTest.started > 0 &&
      window.zentrovikTest.ended === window.zentrovikTest.started, { timeout: 60000, polling: 20 });
    await settled();
    assert.equal(await audioState(), 'running', 'ready for a tap in the lesson');

    // The tab hidden: the page sleeps once the game is silent, and wakes
    // with the tab.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await settled();
    assert.equal(await audioState(), 'suspended', 'asleep in a hidden tab');
    await setHidden(false);
    await settled();
    assert.equal(await audioState(), 'running', 'awake with the tab');

    // Back in the menu, it sleeps once the game is silent.
    await tapScene(page, lessonScene, ...exitButton);
    await waitForMark(page, MENU, 2, 10000);
    await page.waitForFunction(() => window.zentrovikTest.contexts.every((c) => c.state === 'suspended'),
      { timeout: 15000, polling: 100 });
    await page.close();
  });
});

// --- pictures that come after the menu ------------------------------------------------
// The pictures the menu does not show come after the program, in
// pictures.bin. A lesson opened before they are in is drawn without them
// (the background black), and again as they come; where they never come,
// it goes on without them.
describe('a lesson opened before its pictures have come', () => {
  const servers = bothServers();
  // A point of the lesson's background that the introduction leaves bare.
  const bare = [795, 595];
  const backgroundAt = async (page) => page.evaluate(([x, y]) => {
    const canvas = document.getElementById('canvas');
    const scale = canvas.width / 800;
    const [r, g, b] = canvas.getContext('2d').getImageData(Math.floor(x * scale), Math.floor(y * scale), 1, 1).data;
    return [r, g, b];
  }, bare);

  const arrivals = [
    { name: 'is drawn again as they come', comes: true },
    { name: 'goes on without them where they never come', comes: false },
  ];
  for (const arrival of arrivals) {
    test(arrival.name, async () => {
      const browser = await launch();
      try {
        const page = await newPage(browser);
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        const held = [];
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          if (!request.url().endsWith('/pictures.bin')) {
            request.continue();
          } else if (arrival.comes) {
            held.push(request);
          } else {
            request.abort();
          }
        });
        await page.goto(servers.headers.url);
        await waitForMark(page, MENU, 1, 30000);
        await tapScene(page, menuScene, 150, lessonRow);
        await waitForMark(page, LESSON, 1, 10000);
        await sleep(1500);
        assert.deepEqual(await backgroundAt(page), [0, 0, 0], 'the background is not drawn before it comes');
        if (arrival.comes) {
          assert.ok(held.length > 0, 'pictures.bin was asked for');
          held.forEach((request) => request.continue());
          await page.waitForFunction(() => performance.getEntriesByName('zentrovik-pictures-in').length > 0,
            { timeout: 15000, polling: 100 });
          await sleep(500);
          assert.notDeepEqual(await backgroundAt(page), [0, 0, 0], 'the background is drawn once it has come');
        } else {
          await sleep(5000);  // the page tries the file three times, two seconds apart
        }
        // Still a lesson that answers: its exit button leads to the menu.
        await tapScene(page, lessonScene, ...exitButton);
        await waitForMark(page, MENU, 2, 10000);
        assert.equal(await page.evaluate(() => document.getElementById('failed').hidden), true);
        assert.deepEqual(errors, []);
      } finally {
        await close(browser);
      }
    });
  }
});
