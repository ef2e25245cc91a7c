// The three browser engines a family may have, behind one small interface,
// so that the same journeys run in each:
//   chromium  Debian's Chromium, headless, through puppeteer-core (CDP);
//   firefox   Debian's Firefox ESR, headless, through puppeteer-core
//             (WebDriver BiDi);
//   webkit    WebKitGTK's MiniBrowser, in the X server of $DISPLAY, through
//             WebKitWebDriver (classic WebDriver, spoken here over HTTP).
// A browser opens pages; a page goes to addresses, runs functions in the
// page, taps, moves the pointer and takes screenshots. What an engine's
// driver cannot do is told by `can`, and the tests say what they do
// instead.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

// The middle of jar k's cell in the lesson's grid, in scene pixels, as the
// desktop's harness has it too (tests/jar-centres.txt).
const jarCentres = new Map(fs.readFileSync(new URL('../jar-centres.txt', import.meta.url), 'utf8')
  .split('\n').filter((line) => /^\d/.test(line))
  .map((line) => line.trim().split(/\s+/).map(Number)).map(([k, x, y]) => [k, { x, y }]));
export function jarCentre(k) {
  const centre = jarCentres.get(k);
  if (!centre) throw new Error(`no jar ${k} in tests/jar-centres.txt`);
  return centre;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `predicate(...args)`, run in the page, is true. A page that
// is being replaced by the next cannot answer for a moment: that is asked
// again, as is a page that says no.
async function pollUntil(page, predicate, { timeout = 30000, polling = 50 } = {}, ...args) {
  const end = Date.now() + timeout;
  let lastError = null;
  for (;;) {
    try {
      if (await page.evaluate(predicate, ...args)) return;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeout} ms waiting for ${predicate}${lastError ? ` (${lastError.message})` : ''}`);
    }
    await sleep(polling);
  }
}

// --- Chromium and Firefox, through puppeteer ---------------------------------
class PuppeteerPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
  }

  goto(url) {
    return this.page.goto(url);
  }

  reload() {
    return this.page.reload();
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  waitFor(fn, options, ...args) {
    return pollUntil(this, fn, options, ...args);
  }

  tap(x, y) {
    return this.page.touchscreen.tap(x, y);
  }

  move(x, y) {
    return this.page.mouse.move(x, y);
  }

  // PNG bytes of the viewport at its device pixels.
  async screenshot(file) {
    return Buffer.from(await this.page.screenshot(file ? { path: file } : {}));
  }

  close() {
    return this.page.close();
  }
}

class PuppeteerBrowser {
  constructor(name, browser, userDataDir) {
    this.name = name;
    this.browser = browser;
    this.userDataDir = userDataDir;
    this.pid = browser.process().pid;
    this.can = { cdp: name === 'chromium' };
  }

  async newPage({ width = 900, height = 720, deviceScaleFactor = 1, isMobile = false } = {}, owner = this.browser) {
    const page = await owner.newPage();
    // Firefox's driver has no touch emulation of the page (a touch tap is
    // still a touch pointer); Chromium's makes the page a touch device.
    const touch = this.name === 'chromium' ? { hasTouch: true, isMobile } : {};
    await page.setViewport({ width, height, deviceScaleFactor, ...touch });
    return new PuppeteerPage(this, page);
  }

  // The number of pages (tabs) open.
  async pageCount() {
    return (await this.browser.pages()).length;
  }

  // A context sharing nothing with the others: no cache, no service worker.
  async newContext() {
    const context = await this.browser.createBrowserContext();
    return { newPage: (viewport) => this.newPage(viewport, context), close: () => context.close() };
  }

  async close() {
    await this.browser.close();
    if (this.userDataDir) fs.rmSync(this.userDataDir, { recursive: true, force: true });
  }
}

// Chromium without a window plays its sound to no device; `onScreen`, in
// the X server of $DISPLAY, it plays to the sound server as a family's does.
async function launchChromium(env, { onScreen = false } = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: !onScreen,
    userDataDir,
    env,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return new PuppeteerBrowser('chromium', browser, userDataDir);
}

async function launchFirefox(env) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    env,
    extraPrefsFirefox: {
      // No calls home from a machine with no network.
      'app.update.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'extensions.getAddons.cache.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
    },
  });
  return new PuppeteerBrowser('firefox', browser, null);
}

// --- WebKitGTK, through WebKitWebDriver ---------------------------------------
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A TCP port on 127.0.0.1 that nothing listens on.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

class WebDriverPage {
  constructor(browser) {
    this.browser = browser;
    this.queue = Promise.resolve();
  }

  // One command at a time, in order: the driver serves a session serially.
  command(method, where, body) {
    const result = this.queue.then(() => this.browser.command(method, `/session/${this.browser.session}${where}`, body));
    this.queue = result.catch(() => {});
    return result;
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
  }

  async reload() {
    await this.command('POST', '/refresh', {});
  }

  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
    const answer = await this.command('POST', '/execute/async', { script, args });
    if (answer && answer.error !== undefined) throw new Error(answer.error);
    return answer ? answer.value : undefined;
  }

  waitFor(fn, options, ...args) {
    return pollUntil(this, fn, options, ...args);
  }

  // WebKitGTK's driver has no touch: a tap is a click of the mouse.
  async tap(x, y) {
    await this.pointer('mouse', [
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
  }

  async move(x, y) {
    await this.pointer('mouse', [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }]);
  }

  async pointer(pointerType, actions) {
    await this.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'p', parameters: { pointerType }, actions }] });
    await this.command('DELETE', '/actions');
  }

  async screenshot(file) {
    const bytes = Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    if (file) fs.writeFileSync(file, bytes);
    return bytes;
  }

  // The window stays with its session; the next page navigates it.
  async close() {
    await this.goto('about:blank');
  }
}

class WebDriverBrowser {
  constructor(driver, port, session, env) {
    this.name = 'webkit';
    this.env = env;
    this.driver = driver;
    this.port = port;
    this.session = session;
    this.pid = driver.pid;
    this.can = { cdp: false };
  }

  async command(method, where, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${where}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${where}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  // The one window of the session, sized so that its page is `width` by
  // `height` (the window's own bar takes the rest).
  async newPage({ width = 900, height = 720 } = {}) {
    const page = new WebDriverPage(this);
    const where = `/session/${this.session}/window/rect`;
    await this.command('POST', where, { width, height });
    const [innerWidth, innerHeight] = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    await this.command('POST', where, { width: 2 * width - innerWidth, height: 2 * height - innerHeight });
    return page;
  }

  async pageCount() {
    return (await this.command('GET', `/session/${this.session}/window/handles`)).length;
  }

  // A session is a browser of its own, sharing nothing with the others.
  newContext() {
    return launchWebKit(this.env);
  }

  async close() {
    await this.command('DELETE', `/session/${this.session}`).catch(() => {});
    this.driver.kill();
  }
}

async function launchWebKit(env) {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  for (let i = 0; ; i++) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) break;
    } catch {
      if (i > 100) throw new Error('WebKitWebDriver did not start');
    }
    await sleep(100);
  }
  const browser = new WebDriverBrowser(driver, port, null, env);
  const session = await browser.command('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
  });
  browser.session = session.sessionId;
  return browser;
}

const launchers = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// Opens a browser of the named engine (`options`: see launchChromium).
export function launch(name, options = {}) {
  const launcher = launchers[name];
  if (!launcher) throw new Error(`no engine named ${name}; there are ${Object.keys(launchers).join(', ')}`);
  return launcher({ ...process.env }, options);
}
