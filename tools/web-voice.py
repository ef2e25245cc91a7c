#!/usr/bin/env python3
"""Packs the game's clips into the web page's speech file.

  web-voice.py RESOURCE-LIST OUT-FILE

The program in the browser keeps zeroed room for each WAVE resource of the
list and the page hands the clips over as they arrive (see
platform/web/LateResources.cpp). They come one record at a time, in the
order a first lesson needs them, so that its first phrase does not wait for
the rest; each clip's samples FLAC-compressed (lossless: the program puts
back every byte of the WAVE file), which halves the bytes of raw PCM.

A record, all numbers little-endian:
  u8 name length, the resource's name (ASCII)
  u8 kind: 1 = a WAVE file, its samples FLAC-compressed
  u32 length of what follows
  u32 header length H, the H bytes of the file before its samples,
  u32 trailer length T, the T bytes of the file after its samples,
  the FLAC stream of the samples (16-bit, the file's channels and rate).

Each FLAC stream is decoded again here with flac(1) and compared with the
samples it came from, so a file that would not give the clips back exactly
is never written.
"""
import os
import struct
import subprocess
import sys
import tempfile

KIND_FLAC_WAVE = 1

# The clips in the order a first lesson speaks them: its introduction, the
# answers to jars, the quiz. The others follow in the list's order.
NEED_FIRST = ["START", "FIG", "F1", "I1", "F2", "I2", "F3", "I3", "PRS", "CNT", "T1", "T2",
              "WUM", "WMO", "PRS2", "ASK0", "TRU", "FLS", "PRI", "CNG", "WIN", "ST34", "ST56"]


def read_list(path):
    """The WAVE rows of a resource list: (NAME, file) in the list's order."""
    rows = []
    base = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) >= 3 and fields[1].upper() == "WAVE":
                rows.append((fields[0], os.path.join(base, fields[2])))
    return rows


def split_wave(blob, path):
    """(header bytes, channels, rate, sample bytes, trailer bytes) of a
    16-bit PCM WAVE file."""
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s: not a RIFF WAVE file" % path)
    at = 12
    fmt = None
    while at + 8 <= len(blob):
        kind, size = blob[at:at + 4], struct.unpack_from("<I", blob, at + 4)[0]
        if kind == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", blob, at + 8)
        elif kind == b"data":
            if fmt is None or fmt[0] != 1 or fmt[5] != 16:
                raise ValueError("%s: not 16-bit PCM" % path)
            start = at + 8
            end = start + size
            if end > len(blob) or size % (2 * fmt[1]):
                raise ValueError("%s: its samples are cut short" % path)
            return blob[:start], fmt[1], fmt[2], blob[start:end], blob[end:]
        at += 8 + size + (size & 1)
    raise ValueError("%s: no samples" % path)


def flac_of(samples, channels, rate, work):
    raw = os.path.join(work, "clip.raw")
    packed = os.path.join(work, "clip.flac")
    back = os.path.join(work, "back.raw")
    with open(raw, "wb") as f:
        f.write(samples)
    common = ["--silent", "--force-raw-format", "--endian=little", "--sign=signed",
              "--channels=%d" % channels, "--bps=16", "--sample-rate=%d" % rate]
    subprocess.run(["flac", *common, "-8", "--blocksize=1152", "--no-padding", "--no-seektable", "-f", "-o", packed, raw],
                   check=True)
    subprocess.run(["flac", "--silent", "-d", "--force-raw-format", "--endian=little", "--sign=signed",
                    "-f", "-o", back, packed], check=True)
    with open(back, "rb") as f:
        if f.read() != samples:
            raise ValueError("FLAC did not give the samples back")
    with open(packed, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    rows = read_list(argv[1])
    names = [name for name, _ in rows]
    unknown = [name for name in NEED_FIRST if name not in names]
    if unknown:
        sys.exit("web-voice.py: no such clips in %s: %s" % (argv[1], " ".join(unknown)))
    order = NEED_FIRST + [name for name in names if name not in NEED_FIRST]
    files = dict(rows)
    out = bytearray()
    with tempfile.TemporaryDirectory() as work:
        for name in order:
            with open(files[name], "rb") as f:
                blob = f.read()
            header, channels, rate, samples, trailer = split_wave(blob, files[name])
            stream = flac_of(samples, channels, rate, work)
            body = (struct.pack("<I", len(header)) + header + struct.pack("<I", len(trailer)) + trailer
                    + stream)
            out += struct.pack("<B", len(name)) + name.encode("ascii") + struct.pack("<BI", KIND_FLAC_WAVE, len(body))
            out += body
    with open(argv[2], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
