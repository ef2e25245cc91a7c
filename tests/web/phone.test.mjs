// The page on a phone on mobile data (bench/phone.mjs: Chromium with the
// CPU slowed four times, a phone held sideways, a common static host
// behind a slow link), with limits about one and a half times what it
// did in the slower of two runs when they were set (402 KB before a first
// visit's menu, the menu at 3.3 and 3.9 s, a repeat visit's menu 1.2 and
// 1.6 s, a jar 0.1 s; the first word, 1.4 and 2.3 s after the tap, keeps
// its earlier limit; since then 375 KB, 2.4 s, 0.5 s, 0.08 s and 1.15 s),
// so that a change that slows a family's first visit fails here:
// waiting for the service worker again took the menu to 16 s, and the
// lesson's pictures in the program 5.2 s. Since the page shows the menu's
// picture before the program runs, the menu is on the screen at 1.1 s (the
// game's own at 2.4 s), and a jar is heard 0.05-0.06 s after its tap, with
// its clip started a render quantum (128 frames) after the audio clock
// and on time to the frame.
//
// Needs ZENTROVIK_SITE (the built site) and ZENTROVIK_OUT (for the figures).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { measurePhone } from '../../bench/phone.mjs';
import { RATE } from './speech.mjs';

const site = process.env.ZENTROVIK_SITE;
const out = process.env.ZENTROVIK_OUT;
if (!site || !out) throw new Error('ZENTROVIK_SITE and ZENTROVIK_OUT must be set; run tests/web/run.sh');

describe('a phone on mobile data', () => {
  let figures;
  before(async () => {
    figures = await measurePhone(site);
    fs.mkdirSync(out, { recursive: true });
    fs.writeFileSync(path.join(out, 'figures-phone.json'), `${JSON.stringify(figures, null, 2)}\n`);
    console.log('figures:', JSON.stringify(figures));
  });

  // [figure, at most, what it is]
  const limits = [
    ['firstVisitBytesBeforeMenu', 600e3, 'bytes before the game\'s menu of a first visit'],
    ['firstVisitMenuMs', 2000, 'ms to the menu of a first visit (the page\'s picture of it)'],
    ['firstVisitGameMenuMs', 4000, 'ms to the game\'s own menu of a first visit'],
    ['tapToFirstWordMs', 2600, 'ms from a tap on lesson 1 as the menu shows to its first word'],
    ['repeatVisitMenuMs', 2500, 'ms to the menu of a repeat visit'],
    ['jarTapToSoundMs', 120, 'ms from a tap on a jar to its sound'],
  ];
  for (const [name, limit, what] of limits) {
    test(`${what}: at most ${limit}`, () => {
      assert.ok(typeof figures[name] === 'number', `${name} was not measured: ${JSON.stringify(figures)}`);
      assert.ok(figures[name] <= limit, `${figures[name]} ${what}`);
    });
  }

  test('the first word is the lesson\'s first, and no clip is skipped for not having come', () => {
    assert.equal(figures.firstWord, 'start0');
    assert.equal(figures.clipsSkipped, 0);
  });

  test('the repeat visit starts the game from the worker\'s copy, and asks the host for nothing but the update check', () => {
    assert.ok(figures.repeatVisitBytesBeforeMenu < 20000,
      `a repeat visit moves ${figures.repeatVisitBytesBeforeMenu} bytes before its menu`);
    assert.deepEqual(figures.repeatVisitFiles.map((line) => line.split(' ')[0]).filter((file) => file !== '/sw.js'), []);
  });

  test('the clip a tap starts is started a render quantum after the audio clock, and begins on that frame', () => {
    const quantumMs = (1000 * 128) / RATE;
    assert.ok(Math.abs(figures.jarClipLeadMs - quantumMs) <= 1, `a lead of ${figures.jarClipLeadMs} ms, a quantum ${quantumMs.toFixed(1)} ms`);
    assert.equal(figures.jarClipLateFrames, 0);
  });

  test('the first visit brings each file once', () => {
    assert.deepEqual(figures.firstVisitFilesSentTwice, []);
  });
});

// A host that sends no validators: the browser cannot ask whether its copy
// is current, so the service worker takes the copies the first visit has
// just brought rather than asking for every file again (it once did: 1.7
// MB in the first minute). The page itself it asks for afresh, so as never
// to keep an older page with newer files; the browser's own request for
// the tab's icon does not come from its cache either.
describe('a phone on mobile data, from a host that sends no validators', () => {
  let figures;
  before(async () => {
    figures = await measurePhone(site, { validators: false });
    fs.writeFileSync(path.join(out, 'figures-phone-no-validators.json'), `${JSON.stringify(figures, null, 2)}\n`);
    console.log('figures:', JSON.stringify(figures));
  });

  test('the first visit brings each of the game\'s files once, and at most 1 MB', () => {
    assert.deepEqual(figures.firstVisitFilesSentTwice.filter((line) => !/^\/(index\.html|icons\/icon-32\.png) /.test(line)), []);
    assert.ok(figures.firstVisitBytes <= 1e6, `${figures.firstVisitBytes} bytes`);
  });

  test('the repeat visit asks the host for nothing but the update check', () => {
    assert.equal(figures.repeatVisitBytesBeforeMenu, 0);
    assert.deepEqual(figures.repeatVisitFiles.map((line) => line.split(' ')[0]).filter((file) => file !== '/sw.js'), []);
  });
});
