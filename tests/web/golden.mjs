// Screenshots judged against reference pictures a person has looked at
// (tests/web/golden/, see the README there): PNG read and written here,
// in Node, so that every engine's screenshots are read alike and the
// pictures a failure leaves can be written anywhere.
//
//   node tests/web/golden.mjs diff A.png B.png [DIFF.png]
//       prints how two pictures differ, as the tests count it.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

export const GOLDEN_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), 'golden');

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// { width, height, data: RGBA bytes } of a PNG of 8 bits per channel, not
// interlaced: grey, grey and alpha, RGB or RGBA, as browsers' screenshots
// and tools write them.
export function readPng(bytes) {
  if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let type = 0;
  const idat = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0 || ![0, 2, 4, 6].includes(type)) {
        throw new Error(`a PNG of depth ${body[8]}, colour type ${type}, interlace ${body[12]} is not read here`);
      }
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG filter ${filter}`);
      out[i] = (line[i] + predicted) & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    const s = rows.subarray(p * channels, (p + 1) * channels);
    const [r, g, b, alpha] = channels === 1 ? [s[0], s[0], s[0], 255] : channels === 2 ? [s[0], s[0], s[0], s[1]]
      : channels === 3 ? [s[0], s[1], s[2], 255] : [s[0], s[1], s[2], s[3]];
    data[4 * p] = r;
    data[4 * p + 1] = g;
    data[4 * p + 2] = b;
    data[4 * p + 3] = alpha;
  }
  return { width, height, data };
}

// The PNG bytes of an RGBA picture.
export function writePng({ width, height, data }) {
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])));
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc(height * (4 * width + 1));
  for (let y = 0; y < height; y++) data.copy(raw, y * (4 * width + 1) + 1, 4 * width * y, 4 * width * (y + 1));
  return Buffer.concat([SIGNATURE, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0))]);
}

// How far a picture lies from a reference of its size: the pixels where
// any colour channel is more than `channel` apart, and the largest such
// difference. Also the difference as a picture: the reference, faded,
// with each differing pixel red.
export function difference(actual, reference, { channel }) {
  if (actual.width !== reference.width || actual.height !== reference.height) {
    return { sizesDiffer: true, pixels: actual.width * actual.height, share: 1, largest: 255 };
  }
  const picture = { width: actual.width, height: actual.height, data: Buffer.alloc(actual.data.length) };
  let pixels = 0;
  let largest = 0;
  for (let i = 0; i < actual.data.length; i += 4) {
    const apart = Math.max(...[0, 1, 2].map((c) => Math.abs(actual.data[i + c] - reference.data[i + c])));
    largest = Math.max(largest, apart);
    const faded = (c) => 160 + (reference.data[i + c] >> 2);
    const [r, g, b] = apart > channel ? [255, 0, 0] : [faded(0), faded(1), faded(2)];
    if (apart > channel) pixels++;
    picture.data.set([r, g, b, 255], i);
  }
  return { sizesDiffer: false, pixels, share: pixels / (actual.width * actual.height), largest, picture };
}

// A picture `scale` times smaller, each pixel the mean of its block: a
// screenshot at a phone's density brought to the page's own pixels, as a
// reference is kept (a ninth of the bytes at three device pixels to one).
export function shrink(picture, scale) {
  if (scale === 1) return picture;
  const width = Math.floor(picture.width / scale);
  const height = Math.floor(picture.height / scale);
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 4; c++) {
        let sum = 0;
        for (let dy = 0; dy < scale; dy++) {
          for (let dx = 0; dx < scale; dx++) sum += picture.data[4 * ((y * scale + dy) * picture.width + x * scale + dx) + c];
        }
        data[4 * (y * width + x) + c] = Math.round(sum / (scale * scale));
      }
    }
  }
  return { width, height, data };
}

// How far a screenshot may lie from its reference. Headless Chromium
// draws these without a GPU, and drew each the same, pixel for pixel, in
// 7 runs of the upright phone (two tests), 2 of the tablet and 5 of each
// failure window; a channel 24 apart (a tenth of its range) and a
// thousandth of the pixels leave room for a newer Chromium smoothing the
// edges of text or of a scaled picture a little otherwise. The smallest
// fault of what is shown is far over it: the failure window naming
// zentrovik.js instead of zentrovik.wasm in its small grey line differs
// in 0.38 % of the pixels, another title in 17 %.
const TOLERANCE = { channel: 24, share: 0.001 };
export const UPRIGHT_TOLERANCE = { ...TOLERANCE, scale: 3 };
export const FAILURE_TOLERANCE = { ...TOLERANCE, scale: 2 };
// The lesson's canvas is the game's own drawing, the same in any browser.
export const SCENE_TOLERANCE = TOLERANCE;

// Judges a screenshot (PNG bytes, `scale` device pixels to the page's
// pixel) against the reference `name`.png, kept at the page's pixels: it
// fails when more than `share` of the pixels are more than `channel`
// apart. On a failure the screenshot so shrunk and the difference picture
// are written to `out` as NAME-actual.png and NAME-difference.png; with
// ZENTROVIK_GOLDEN_WRITE=1 (tests/web/golden/regenerate.sh) the first is
// written always, for a person to look at and take. Gives the figures,
// for the tests' records.
export function assertLikeGolden(name, shot, out, { channel, share, scale = 1 }) {
  const file = path.join(GOLDEN_DIR, `${name}.png`);
  const actual = shrink(readPng(shot), scale);
  const writeActual = () => fs.writeFileSync(path.join(out, `${name}-actual.png`), writePng(actual));
  if (process.env.ZENTROVIK_GOLDEN_WRITE === '1') writeActual();
  if (!fs.existsSync(file)) {
    writeActual();
    throw new Error(`there is no reference picture ${file}; the screenshot is in ${out}/${name}-actual.png `
      + '(see tests/web/golden/README.md)');
  }
  const found = difference(actual, readPng(fs.readFileSync(file)), { channel });
  const figures = { pixels: found.pixels, share: Number(found.share.toFixed(5)), largest: found.largest };
  if (found.sizesDiffer || found.share > share) {
    writeActual();
    if (found.picture) fs.writeFileSync(path.join(out, `${name}-difference.png`), writePng(found.picture));
    const what = found.sizesDiffer ? 'is not the size of'
      : `differs in ${found.pixels} pixels (${(100 * found.share).toFixed(2)} %, at most ${(100 * share).toFixed(2)} % `
        + `more than ${channel} apart; by up to ${found.largest}) from`;
    throw new Error(`the screen ${what} tests/web/golden/${name}.png; see ${out}/${name}-actual.png and ${name}-difference.png`);
  }
  return figures;
}

if (process.argv[1] && import.meta.url === pathToFileURL(fs.realpathSync(process.argv[1])).href) {
  const [command, a, b, diffFile] = process.argv.slice(2);
  if (command !== 'diff' || !b) throw new Error('usage: node tests/web/golden.mjs diff A.png B.png [DIFF.png]');
  const channel = 0;
  const found = difference(readPng(fs.readFileSync(a)), readPng(fs.readFileSync(b)), { channel });
  if (found.sizesDiffer) {
    console.log('the sizes differ');
  } else {
    // The spread of the channel differences, to set a tolerance by.
    console.log(`${found.pixels} pixels differ (${(100 * found.share).toFixed(3)} %), by up to ${found.largest}`);
    for (const t of [4, 8, 16, 32, 64]) {
      const over = difference(readPng(fs.readFileSync(a)), readPng(fs.readFileSync(b)), { channel: t });
      console.log(`  more than ${t} apart: ${over.pixels}`);
    }
    if (diffFile) fs.writeFileSync(diffFile, writePng(found.picture));
  }
}
