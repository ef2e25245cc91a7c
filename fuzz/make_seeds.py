#!/usr/bin/env python3
"""Writes the hand-made seed files of the fuzz corpus.

The shipped pictures and clips in the corpus are plain copies of files from
assets/; this script makes the unusual ones the game never ships: other PNG
colour types, depths and interlacing, WAVE encodings, chunk layouts and
sizes, and awkward phrases. It only writes under fuzz/corpus/.
"""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    path = os.path.join(ROOT, target, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


# --- PNG ------------------------------------------------------------------

def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
         (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def sample(x, y, c, depth):
    return ((x * 7 + y * 13 + c * 29) * 37) % (1 << depth)


def row_bytes(xs, y, colour, depth):
    bits = []
    for x in xs:
        for c in range(CHANNELS[colour]):
            bits.append(sample(x, y, c, depth) if colour != 3 else (x + y) % 4)
    if depth >= 8:
        per = depth // 8
        return b"".join(v.to_bytes(per, "big") for v in bits)
    out, acc, used = bytearray(), 0, 0
    for v in bits:
        acc = (acc << depth) | v
        used += depth
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def png(width, height, colour, depth, interlace=False, extra=b"", filters=(0,)):
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    n = 0
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, width, dx))
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw.append(filters[n % len(filters)])  # the filter's effect is only on values
            raw += row_bytes(xs, y, colour, depth)
            n += 1
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, int(interlace))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


palette = chunk(b"PLTE", bytes(v for i in range(4) for v in (i * 60, 255 - i * 60, 90)))
write("fuzz_picture", "palette-trns.png",
      png(9, 7, 3, 2, extra=palette + chunk(b"tRNS", b"\x00\x80")))
write("fuzz_picture", "rgb16.png", png(5, 4, 2, 16, extra=chunk(b"gAMA", struct.pack(">I", 45455))))
write("fuzz_picture", "grey-alpha.png", png(6, 3, 4, 8))
write("fuzz_picture", "grey1.png", png(13, 2, 0, 1, extra=chunk(b"sBIT", b"\x01")))
write("fuzz_picture", "rgba-interlaced.png", png(11, 10, 6, 8, interlace=True, filters=(0, 1, 2, 3, 4)))
write("fuzz_picture", "one-pixel.png", png(1, 1, 6, 16))
write("fuzz_picture", "truncated.png", png(20, 20, 2, 8)[:70])


# --- WAVE -----------------------------------------------------------------

def riff(*chunks, size_delta=0):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) + size_delta) + body


def wchunk(kind, body, length=None):
    pad = b"\x00" if len(body) % 2 else b""
    return kind + struct.pack("<I", len(body) if length is None else length) + body + pad


def fmt(tag, channels, rate, bits, block, extra=None):
    body = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    if extra is not None:
        body += struct.pack("<H", len(extra)) + extra
    return wchunk(b"fmt ", body)


def tone(count, width, signed=True):
    out = bytearray()
    for i in range(count):
        v = ((i * 2654435761) >> 7) % (1 << (8 * width)) - (1 << (8 * width - 1))
        if not signed:
            v += 1 << (8 * width - 1)
        out += v.to_bytes(width, "little", signed=signed)
    return bytes(out)


write("fuzz_clip", "u8-extra-chunks.wav",
      riff(wchunk(b"LIST", b"INFOISFT\x05\x00\x00\x00zen\x00\x00\x00"),
           fmt(1, 1, 11025, 8, 1), wchunk(b"fact", struct.pack("<I", 301)),
           wchunk(b"data", tone(301, 1, signed=False))))
write("fuzz_clip", "s16-odd-data.wav",
      riff(fmt(1, 2, 44100, 16, 4), wchunk(b"data", tone(47, 2)[:93])))
write("fuzz_clip", "s24.wav", riff(fmt(1, 1, 8000, 24, 3), wchunk(b"data", tone(40, 3))))
write("fuzz_clip", "f32.wav",
      riff(fmt(3, 1, 48000, 32, 4), wchunk(b"data", b"".join(
          struct.pack("<f", ((i % 17) - 8) / 8.0) for i in range(64)))))
write("fuzz_clip", "mulaw.wav", riff(fmt(7, 1, 8000, 8, 1), wchunk(b"data", tone(80, 1, False))))
write("fuzz_clip", "alaw.wav", riff(fmt(6, 2, 8000, 8, 2), wchunk(b"data", tone(80, 1, False))))
# IMA ADPCM: one block of 4 + 4 bytes per channel header and nibbles.
write("fuzz_clip", "ima-adpcm.wav",
      riff(fmt(0x11, 1, 22050, 4, 36, struct.pack("<H", 65)),
           wchunk(b"fact", struct.pack("<I", 65)), wchunk(b"data", tone(72, 1, False))))
coefs = [(256, 0), (512, -256), (0, 0), (192, 64), (240, 0), (460, -208), (392, -232)]
write("fuzz_clip", "ms-adpcm.wav",
      riff(fmt(2, 1, 22050, 4, 32,
               struct.pack("<HH", 52, len(coefs)) +
               b"".join(struct.pack("<hh", a, b) for a, b in coefs)),
           wchunk(b"data", bytes([1]) + struct.pack("<hhh", 20, 100, -50) + tone(50, 1, False))))
extensible = struct.pack("<HIH", 16, 0x4, 1) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
write("fuzz_clip", "extensible.wav",
      riff(fmt(0xFFFE, 1, 16000, 16, 2, extensible), wchunk(b"data", tone(33, 2))))
write("fuzz_clip", "data-past-end.wav",
      riff(fmt(1, 1, 22050, 16, 2), wchunk(b"data", tone(20, 2), length=4000)))
write("fuzz_clip", "riff-size-short.wav",
      riff(fmt(1, 1, 22050, 16, 2), wchunk(b"data", tone(20, 2)), size_delta=-30))


# --- phrases --------------------------------------------------------------

phrases = {
    "double-blank": b"true  ask0 item5",
    "leading-blank": b" count",
    "trailing-blanks": b"5th item5   ",
    "long": (b"item1 " * 50),
    "cut-mid-word": b"x" * 250 + b" congratulation",
    "tab-and-newline": b"ask\tfalse\nwin",
    "nul-inside": b"start0\x00bonus",
    "cyrillic": "умница молодец 7".encode("utf-8"),
    "only-blanks": b"     ",
    "signs": b"3 + 4 = 7 - ?",
}
for name, text in phrases.items():
    write("fuzz_phrase", name + ".txt", text)
