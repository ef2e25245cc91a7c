// The judging of a recorded lesson (speech.mjs) on small made-up
// recordings: where a stop of the audio lies, which faults it explains and
// which it does not, and which cut words a tap excuses.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  RATE, STALL_REACH_MS, clipFaults, compareWords, delayNear, explain, heardSeconds, parseWhole, phraseSilences, stallsOf,
} from './speech.mjs';

const at = (seconds) => Math.round(seconds * RATE) * 2;  // a byte offset
const BLOCK_MS = (1000 * 1024) / RATE;

// Blocks of 1024 frames heard on time, but for a stop of `ms` before block `stopBefore`.
function blocks(count, stopBefore = -1, ms = 0) {
  const list = [];
  let late = 0;
  for (let i = 0; i < count; i++) {
    if (i === stopBefore) late = ms;
    list.push({ start: i * 2048, heardAt: 1000 + i * BLOCK_MS + late });
  }
  return list;
}

test('a stop of the audio is found in the block whose time jumped, and put back into the clock', () => {
  assert.deepEqual(stallsOf(blocks(40), 40 * 2048), []);
  assert.deepEqual(stallsOf(blocks(40, 10, 49), 40 * 2048), [], 'a jump of 49 ms is the timestamps\' own');
  const stalls = stallsOf(blocks(40, 10, 300), 40 * 2048);
  assert.deepEqual(stalls, [{ from: 10 * 2048, to: 11 * 2048, ms: 300 }]);
  // Render times, where the engine tells no heard times, find it alike;
  // where nothing tells the time, nothing is found.
  const rendered = blocks(40, 10, 300).map((b) => ({ ...b, heardAt: null, renderedAt: b.heardAt - 80 }));
  assert.deepEqual(stallsOf(rendered, 40 * 2048), stalls);
  assert.deepEqual(stallsOf(blocks(40, 10, 300).map((b) => ({ ...b, heardAt: null, renderedAt: null })), 40 * 2048), []);
  assert.equal(heardSeconds(stalls, at(0.2)), 0.2);
  assert.ok(Math.abs(heardSeconds(stalls, at(1.5)) - 1.8) < 1e-9);
  assert.equal(delayNear(stalls, 10 * 2048 + at(0.1)), 300);
  assert.equal(delayNear(stalls, 11 * 2048 + at(STALL_REACH_MS / 1000 + 0.01)), 0);
});

test('a fault is laid to a stop only within reach of it', () => {
  const stalls = [{ from: at(10), to: at(10.05), ms: 200 }];
  const cases = [
    [at(9.5), at(9.8), true, 'ends 200 ms before the stop'],
    [at(10.02), at(10.02), true, 'inside it'],
    [at(10.28), at(11), true, 'starts 230 ms after its end'],
    [at(9), at(9.7), false, 'ends 300 ms before it'],
    [at(10.4), at(12), false, 'starts 350 ms after it'],
  ];
  for (const [from, to, laid, what] of cases) {
    assert.equal(Boolean(explain({ what, from, to }, stalls).stall), laid, what);
  }
  assert.equal(explain({ what: 'unplaced' }, stalls).stall, undefined);
});

test('words missing or unexpected are found, each between the words heard around it', () => {
  const heard = [['start0', 0], ['figure', 3], ['item1', 5.2], ['figure', 8]].map(([key, s]) => ({ key, offset: at(s) }));
  const expected = ['start0', 'figure', '1', 'item1', 'figure'];
  const { matched, faults } = compareWords(expected, heard);
  assert.deepEqual(faults, [{ what: "'1' (word 3) is missing", from: at(3), to: at(5.2) }]);
  assert.equal(matched.get(3).offset, at(5.2));
  assert.deepEqual(compareWords(['start0'], heard.slice(0, 2)).faults.map((f) => f.what), ["'figure' at 3.00 s was not expected"]);
  assert.deepEqual(compareWords(['start0', 'figure', 'item1'], heard.slice(0, 2)).faults,
    [{ what: "'item1' (word 3) is missing", from: at(3), to: at(7) }], 'after the last word heard: within 4 s');
  assert.deepEqual(compareWords(['start0', 'figure'], heard.slice(0, 2)).faults, []);
});

test('a clip cut by the next is a fault unless a tap started the next', () => {
  const clips = parseWhole([
    '    1.00 s  letspress      replaced by the next clip at 0.90 of 1.20 s',
    '    2.00 s  item2          whole',
    '    3.00 s  figure         replaced by the next clip at 0.48 of 0.50 s',
    '    3.48 s  2              whole',
    '    4.00 s  1th            GAP of 12.0 ms at 0.10 s',
    '    5.00 s  item2          CUT at 0.30 of 1.26 s',
    'clips 6 whole 2 replaced 2 gaps 1 cuts 1',
  ].join('\n'));
  assert.equal(clips.length, 6);
  const faults = clipFaults(clips, [at(2)]);
  assert.deepEqual(faults.map((f) => [f.what.split(':')[0], f.from, f.to]), [
    ['3.00 s  figure         replaced by the next clip at 0.48 of 0.50 s', at(3), at(3) + at(0.48)],
    ['4.00 s  1th            GAP of 12.0 ms at 0.10 s', at(4), at(4) + at(0.1)],
    ['5.00 s  item2          CUT at 0.30 of 1.26 s', at(5), at(5) + at(0.3)],
  ]);
  assert.match(faults[0].what, /last 20 ms were cut by '2', which no tap started/);
  assert.equal(clipFaults(clips, [at(2), at(3.48)]).length, 2, 'a tap there excuses the overlap');
});

test('a silence inside a phrase is measured from where the clip before ends, and one over the limit is a fault', () => {
  const word = (key, seconds, length) => ({ key, offset: at(seconds), end: at(seconds + length) });
  const figure = word('figure', 3, 0.5);
  const pairs = [
    [figure, word('1', 3.5, 0.6)],
    [word('item3', 10, 0.8), word('count', 10.84, 1.1)],
    [word('molod', 20, 0.7), word('press', 20.66, 1)],
  ];
  const { silences, faults } = phraseSilences(pairs, 30);
  assert.deepEqual(silences, [0, 40, -40]);
  assert.deepEqual(faults, [{ what: "'count' came 40.0 ms after 'item3' of its phrase ended (at most 30 ms)",
    from: at(10.8), to: at(10.84) }]);
  assert.deepEqual(phraseSilences(pairs, 40).faults, [], 'the limit itself is no fault');
});
