// The built site's speech file, decoded outside the page by the program's
// own decoding code (the web build's zentrovik_voice_decode.js, in
// Node.js): a damaged record loses its own clip and no other, and the
// clips as decoded (test-data/wav, which the browser tests look for in
// what the page plays) still let tests/e2e/clips.py find every word and
// tell a cut, a gap and a missing word.
//
// Needs ZENTROVIK_SITE (tests/web/run.sh sets it) or a site built in
// build-web/site.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const run = promisify(execFile);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.ZENTROVIK_SITE || path.join(root, 'build-web/site');
const build = path.dirname(site);
const decoder = path.join(build, 'game/zentrovik_voice_decode.js');
const heard = path.join(build, 'test-data/wav');
const clipsPy = path.join(root, 'tests/e2e/clips.py');
const RATE = 22050;

// The records of a speech file (tools/web-voice.py), with where their
// parts lie.
function records(file) {
  const list = [];
  for (let at = 0; at < file.length;) {
    const name = file.subarray(at + 1, at + 1 + file[at]).toString('ascii');
    const body = at + 1 + file[at] + 5;
    const length = file.readUInt32LE(body - 4);
    let part = body;
    const counted = () => {
      const size = file.readUInt32LE(part);
      const start = part + 4;
      part = start + size;
      return { start, size };
    };
    const header = counted();
    const trailer = counted();
    const codec = counted();
    const packets = part + 8;
    list.push({ name, header, trailer, codec, packets, end: body + length });
    at = body + length;
  }
  return list;
}

async function decode(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-voice-'));
  fs.writeFileSync(path.join(dir, 'voice.bin'), file);
  const result = await run('node', [decoder, path.join(dir, 'voice.bin'), dir]).catch((error) => error);
  const lost = new Set(result.stdout.split('\n').filter((line) => line.endsWith(' lost')).map((line) => line.split(' ')[0]));
  return { dir, lost, code: result.code ?? 0 };
}

test('a damaged record loses its own clip, and one with the codec\'s headers those that need them', async () => {
  const file = fs.readFileSync(path.join(site, 'voice.bin'));
  const list = records(file);
  const carrier = list.find((r) => r.codec.size > 0);
  const plain = list.find((r) => r.codec.size === 0);
  // The clips that use the headers of the record `r` (up to the next that carries its own).
  const users = (r) => {
    const after = list.slice(list.indexOf(r) + 1);
    const next = after.findIndex((x) => x.codec.size > 0);
    return (next < 0 ? after : after.slice(0, next)).map((x) => x.name);
  };
  const cases = [
    ['the file as built', null, []],
    ['a byte of a clip\'s sound', plain.packets + 40, [plain.name]],
    ['the last byte of a clip\'s sound', plain.end - 1, [plain.name]],
    ['a byte of the sound of the clip that carries the headers', carrier.packets + 40, [carrier.name]],
    ['a byte of the codec\'s headers', carrier.codec.start + 200, [carrier.name, ...users(carrier)]],
    ['a byte of the file\'s header within a record', plain.header.start + 22, [plain.name]],
    // Whole and checked, but coded with windows the page's decoder does not carry.
    ['block sizes of 64 and 8192 samples in the codec\'s headers', (bytes) => {
      bytes[carrier.codec.start + 4 + 28] = 13 << 4 | 6;
      bytes.writeUInt32LE(zlib.crc32(bytes.subarray(carrier.codec.start, carrier.codec.start + carrier.codec.size)),
        carrier.codec.start + carrier.codec.size);
    }, [carrier.name, ...users(carrier)]],
  ];
  for (const [what, at, lost] of cases) {
    const damaged = Buffer.from(file);
    if (typeof at === 'function') at(damaged);
    else if (at !== null) damaged[at] ^= 0x21;
    const result = await decode(damaged);
    try {
      assert.deepEqual([...result.lost].sort(), [...lost].sort(), what);
      assert.equal(result.code, lost.length ? 1 : 0, what);
      for (const r of list.filter((x) => !lost.includes(x.name))) {
        // Whole clips come out as the site's build decoded them, whatever was lost before them.
        const fileName = fs.readdirSync(heard).find((n) => n.toLowerCase() === `${r.name.toLowerCase()}.wav`);
        assert.ok(fileName, `${r.name} is among the clips kept for the tests`);
        assert.ok(fs.readFileSync(path.join(result.dir, `${r.name}.wav`)).equals(fs.readFileSync(path.join(heard, fileName))),
          `${what}: ${r.name} decodes as when the site was built`);
      }
    } finally {
      fs.rmSync(result.dir, { recursive: true, force: true });
    }
  }
});

test('the clips as decoded keep their files\' length and the bytes around their samples', () => {
  for (const name of fs.readdirSync(path.join(root, 'assets/wav'))) {
    const original = fs.readFileSync(path.join(root, 'assets/wav', name));
    const decoded = fs.readFileSync(path.join(heard, name));
    assert.equal(decoded.length, original.length, name);
    const data = original.indexOf('data') + 8;
    assert.ok(decoded.subarray(0, data).equals(original.subarray(0, data)), `${name}: its header`);
    const tail = original.length - original.indexOf('LIST', data + original.readUInt32LE(data - 4));
    assert.ok(decoded.subarray(-tail).equals(original.subarray(-tail)), `${name}: its trailer`);
  }
});

// A recording as the page would play a phrase: clips back to back.
function samples(name) {
  const file = fs.readFileSync(path.join(heard, `${name}.wav`));
  const data = file.indexOf('data') + 8;
  return file.subarray(data, data + file.readUInt32LE(data - 4));
}
const silence = (seconds) => Buffer.alloc(2 * Math.round(seconds * RATE));

test('clips.py finds the decoded clips in a recording, and a cut, a gap and a missing word', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrovik-heard-'));
  const phrase = ['start', 'fig', 'f3', 'i3', 'prs', 't2', 'tru'];
  const keys = ['start0', 'figure', '3', 'item3', 'letspress', '2th', 'true'];
  const recording = (parts) => {
    const file = path.join(dir, `${Math.random()}.raw`);
    fs.writeFileSync(file, Buffer.concat([silence(0.5), ...parts, silence(0.5)]));
    return file;
  };
  const clips = phrase.map(samples);
  const whole = async (file) => run('python3', [clipsPy, 'whole', file, heard]).then((r) => r.stdout, (e) => e.stdout);
  try {
    const all = recording(clips);
    const { stdout: list } = await run('python3', [clipsPy, 'list', all, heard]);
    assert.deepEqual(list.trim().split('\n').map((line) => line.split(' ')[2]), keys);
    assert.match(await whole(all), new RegExp(`clips ${keys.length} whole ${keys.length} replaced 0 gaps 0 cuts 0`));

    const half = clips[2].subarray(0, clips[2].length / 2 & ~1);
    const cut = recording([...clips.slice(0, 2), half, ...clips.slice(3)]);
    assert.match(await whole(cut), /CUT at .* by the next clip, with no tap before it/);

    const at = clips[3].length / 2 & ~1;
    const gap = recording([...clips.slice(0, 3), clips[3].subarray(0, at), silence(0.02), clips[3].subarray(at), ...clips.slice(4)]);
    assert.match(await whole(gap), /GAP of 20\.0 ms/);

    const expected = path.join(dir, 'expected.txt');
    fs.writeFileSync(expected, keys.map((key) => `- ${key}\n`).join(''));  // a narration: each key a phrase, not timed
    const missing = recording([...clips.slice(0, 4), ...clips.slice(5)]);
    const checked = await run('python3', [clipsPy, 'check', missing, heard, expected]).catch((e) => e);
    assert.equal(checked.code, 1);
    assert.match(checked.stdout, /heard 6 clips, expected 7/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
