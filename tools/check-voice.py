#!/usr/bin/env python3
"""Check the shipped voice clips: file layout, sound, and phrase timings.

Usage: check-voice.py [DIR]      (DIR defaults to assets/wav of this tree)

For every clip it verifies the exact WAV layout the game expects (RIFF/WAVE,
16-byte PCM "fmt ", "data", then one 68-byte chunk and nothing else, correct
RIFF size), the channel count and rate, that the clip is neither silent nor
clipped, and that little silence is left at either end.  Then it adds up the
clips of the phrases the lesson speaks within its one-second ticks and checks
each sum against the time the lesson leaves for it.

Prints a table of clips and one of sums; exits 1 if anything fails.
"""

import math
import os
import struct
import sys

# Resource names in voice-table order, with the key each one is spoken for.
CLIPS = [
    ("start0", "start"),
    *[(str(n), f"f{n}") for n in range(1, 11)],
    *[(f"{n}th", f"t{n}") for n in range(1, 11)],
    *[(f"item{n}", f"i{n}") for n in range(1, 11)],
    ("letspress", "prs"), ("press", "prs2"), ("+", "pls"), ("-", "min"),
    ("=", "equ"), ("ask", "ask"), ("true", "tru"), ("false", "fls"),
    ("congratulation", "cng"), ("win", "win"), ("umniza", "wum"),
    ("molod", "wmo"), ("figure", "fig"), ("ask0", "ask0"), ("count", "cnt"),
    ("bonus", "bns"), ("bonus2", "bns2"), ("prize", "pri"),
    ("st34", "st34"), ("st56", "st56"),
]
STEREO_32K = {"bns", "bns2"}
TAIL_CHUNK_SIZE = 68

MIN_RMS_DB = -30.0      # quieter than this counts as (nearly) silent
MAX_EDGE_SILENCE = 0.030  # seconds before the first / after the last sound
EDGE_THRESHOLD_DB = -40.0  # "sound" starts this far below the clip's peak
MAX_CLIPPED = 0         # samples at full scale


def phrases():
    """(label, resource names, limit in seconds) for every timed phrase."""
    rows = []
    for n in range(1, 10):
        rows.append((f"figure {n}", ["fig", f"f{n}"], 1.8))
    for n in range(1, 11):
        rows.append((f"item{n}", [f"i{n}"], 1.8))
    rows += [("count", ["cnt"], 1.8), ("true", ["tru"], 1.8),
             ("false", ["fls"], 1.8)]
    for n in range(1, 10):
        rows.append((f"bonus {n}th", ["bns", f"t{n}"], 1.8))
    rows += [("prize st34", ["pri", "st34"], 2.8), ("start0", ["start"], 2.8)]
    for n in range(3, 10):
        rows.append((f"bonus {n} st56", ["bns", f"f{n}", "st56"], 3.8))
    for n in range(3, 10):
        rows.append((f"congratulation prize {n} st56",
                     ["cng", "pri", f"f{n}", "st56"], 3.8))
    return rows


class Clip:
    def __init__(self, name, path):
        self.name = name
        self.errors = []
        self.length = 0.0
        self.rms_db = -math.inf
        self.peak_db = -math.inf
        self.clipped = 0
        self.lead = self.trail = 0.0
        self.channels = self.rate = 0
        try:
            with open(path, "rb") as f:
                blob = f.read()
        except OSError as e:
            self.errors.append(f"cannot read: {e.strerror}")
            return
        samples = self.parse(blob)
        if samples is not None:
            self.measure(samples)

    def fail(self, msg):
        self.errors.append(msg)

    def parse(self, blob):
        """Check the layout; return the samples as a list of ints, or None."""
        if len(blob) < 12 or blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
            self.fail("not RIFF/WAVE")
            return None
        riff_size = struct.unpack_from("<I", blob, 4)[0]
        if riff_size != len(blob) - 8:
            self.fail(f"RIFF size {riff_size}, file has {len(blob) - 8}")
        chunks = []
        pos = 12
        while pos + 8 <= len(blob):
            cid = blob[pos:pos + 4]
            size = struct.unpack_from("<I", blob, pos + 4)[0]
            chunks.append((cid, blob[pos + 8:pos + 8 + size], size))
            pos += 8 + size + (size & 1)
        if pos != len(blob):
            self.fail(f"{len(blob) - pos} stray bytes after the last chunk")
        ids = [c[0] for c in chunks]
        if len(chunks) != 3 or ids[0] != b"fmt " or ids[1] != b"data":
            self.fail(f"chunks {[i.decode('latin-1') for i in ids]}, "
                      "want fmt, data and one more")
            return None
        if 8 + chunks[2][2] != TAIL_CHUNK_SIZE:
            self.fail(f"last chunk is {8 + chunks[2][2]} bytes, want {TAIL_CHUNK_SIZE}")
        fmt = chunks[0][1]
        if len(fmt) != 16:
            self.fail(f"fmt chunk is {len(fmt)} bytes, want 16")
            return None
        tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", fmt)
        want = (2, 32000) if self.name in STEREO_32K else (1, 22050)
        if tag != 1 or bits != 16:
            self.fail(f"format tag {tag}, {bits} bits; want PCM 16-bit")
            return None
        if (channels, rate) != want:
            self.fail(f"{channels} ch {rate} Hz, want {want[0]} ch {want[1]} Hz")
        if align != 2 * channels or byte_rate != rate * align:
            self.fail("inconsistent block align or byte rate")
            return None
        data = chunks[1][1]
        if len(data) != chunks[1][2] or len(data) % align:
            self.fail("data chunk truncated or not whole frames")
            return None
        self.channels, self.rate = channels, rate
        self.length = len(data) / align / rate
        count = len(data) // 2
        return struct.unpack(f"<{count}h", data)

    def measure(self, samples):
        if not samples:
            self.fail("no samples")
            return
        peak = max(abs(s) for s in samples)
        self.clipped = sum(1 for s in samples if s >= 32767 or s <= -32768)
        energy = sum(s * s for s in samples) / len(samples)
        self.rms_db = 10 * math.log10(energy / 32768.0 ** 2) if energy else -math.inf
        self.peak_db = 20 * math.log10(peak / 32768.0) if peak else -math.inf
        if self.rms_db < MIN_RMS_DB:
            self.fail(f"RMS {self.rms_db:.1f} dB: nearly silent")
        if self.clipped > MAX_CLIPPED:
            self.fail(f"{self.clipped} clipped samples")
        # Edge silence: frames before the first / after the last sample that
        # reaches EDGE_THRESHOLD_DB below the peak.
        level = peak * 10 ** (EDGE_THRESHOLD_DB / 20)
        frames = len(samples) // self.channels
        loud = [i // self.channels for i, s in enumerate(samples) if abs(s) >= level]
        if loud:
            self.lead = loud[0] / self.rate
            self.trail = (frames - 1 - loud[-1]) / self.rate
        for where, secs in (("leading", self.lead), ("trailing", self.trail)):
            if secs > MAX_EDGE_SILENCE:
                self.fail(f"{where} silence {secs * 1000:.0f} ms")


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[1] if len(argv) > 1 else os.path.join(here, "..", "assets", "wav")
    clips = {name: Clip(name, os.path.join(folder, name + ".wav")) for _, name in CLIPS}
    failed = False

    print(f"{'key':<15}{'clip':<7}{'format':>15}{'length':>8}{'RMS dB':>8}"
          f"{'peak dB':>8}{'lead ms':>8}{'trail ms':>9}")
    total = 0.0
    for key, name in CLIPS:
        c = clips[name]
        total += c.length
        fmt = f"{c.channels}ch {c.rate}" if c.rate else "-"
        print(f"{key:<15}{name:<7}{fmt:>15}{c.length:8.2f}{c.rms_db:8.1f}"
              f"{c.peak_db:8.1f}{c.lead * 1000:8.0f}{c.trail * 1000:9.0f}"
              + ("  FAIL: " + "; ".join(c.errors) if c.errors else ""))
        failed |= bool(c.errors)
    print(f"{len(CLIPS)} clips, {total:.1f} s in all\n")

    print(f"{'phrase':<32}{'clips':<22}{'sum':>6}{'limit':>7}{'margin':>8}")
    for label, names, limit in phrases():
        s = sum(clips[n].length for n in names)
        ok = s <= limit and all(not clips[n].errors for n in names)
        print(f"{label:<32}{'+'.join(names):<22}{s:6.2f}{limit:7.1f}{limit - s:8.2f}"
              + ("" if ok else "  FAIL"))
        failed |= not ok

    print("\nvoice check " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
