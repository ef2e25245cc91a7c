#!/usr/bin/env python3
"""Finds the game's voice clips in a recording of its sound output.

The recording is what SDL's disk audio driver writes: raw signed 16-bit
little-endian mono samples at 22050 Hz. The game plays every clip
unchanged, so each clip's samples appear in it exactly; a clip is found by
the first 50 ms of its sound (a newer clip may cut it short after that).
The two stereo 32 kHz clips of "bonus" are converted on playing and are
not looked for.

  clips.py list RECORDING WAVDIR
      every clip found: byte offset, seconds, voice key
  clips.py wait RECORDING WAVDIR FROM SECONDS KEY...
      waits until one of the keys is heard at or after byte FROM; prints
      "OFFSET END KEY" (END: where the clip would end if played out)
  clips.py check RECORDING WAVDIR EXPECTED-FILE
      compares the clips heard with the expected keys, one per line
"""
import os
import sys
import time
import wave

RATE = 22050
BYTES_PER_SECOND = RATE * 2
SIGNATURE_SAMPLES = RATE // 20  # 50 ms

# Voice key -> clip file, as the game's vocabulary names them.
VOICE = {"start0": "start", "letspress": "prs", "press": "prs2", "+": "pls",
         "-": "min", "=": "equ", "ask": "ask", "true": "tru", "false": "fls",
         "congratulation": "cng", "win": "win", "umniza": "wum", "molod": "wmo",
         "figure": "fig", "ask0": "ask0", "count": "cnt", "bonus": "bns",
         "bonus2": "bns2", "prize": "pri", "st34": "st34", "st56": "st56"}
for n in range(1, 11):
    VOICE[str(n)] = "f%d" % n
    VOICE["%dth" % n] = "t%d" % n
    VOICE["item%d" % n] = "i%d" % n
NOT_LOOKED_FOR = {"bonus", "bonus2"}


class Clip:
    def __init__(self, key, path):
        with wave.open(path) as w:
            if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
                raise ValueError("%s: not 16-bit mono %d Hz" % (path, RATE))
            data = w.readframes(w.getnframes())
        self.key = key
        self.length = len(data)
        lead = 0
        while lead < len(data) // 2 and data[2 * lead:2 * lead + 2] == b"\0\0":
            lead += 1
        self.lead = 2 * lead
        self.signature = data[self.lead:self.lead + 2 * SIGNATURE_SAMPLES]


def load_clips(wavdir):
    clips = []
    for key, name in sorted(VOICE.items()):
        if key in NOT_LOOKED_FOR:
            continue
        clips.append(Clip(key, os.path.join(wavdir, name + ".wav")))
    return clips


def find(clips, data, base=0, start=0):
    """(offset, key) of every clip whose sound starts at or after start."""
    found = []
    for clip in clips:
        at = max(0, start + clip.lead - base)
        while True:
            at = data.find(clip.signature, at)
            if at < 0:
                break
            offset = base + at - clip.lead
            if (base + at) % 2 == 0 and offset >= start:
                found.append((offset, clip.key, clip))
            at += 1
    found.sort(key=lambda f: f[0])
    return found


def read_from(path, offset):
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            return f.read()
    except FileNotFoundError:
        return b""


def cmd_list(recording, wavdir):
    for offset, key, _ in find(load_clips(wavdir), read_from(recording, 0)):
        print("%d %.2f %s" % (offset, offset / BYTES_PER_SECOND, key))
    return 0


def cmd_wait(recording, wavdir, start, seconds, keys):
    clips = [c for c in load_clips(wavdir) if c.key in keys]
    if len(clips) != len(set(keys)):
        print("unknown keys: %s" % " ".join(keys), file=sys.stderr)
        return 2
    longest = max(len(c.signature) + c.lead for c in clips)
    base = max(0, start - 4 * longest)
    deadline = time.monotonic() + seconds
    while True:
        data = read_from(recording, base)
        found = find(clips, data, base, start)
        if found:
            offset, key, clip = found[0]
            print("%d %d %s" % (offset, offset + clip.length, key))
            return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.2)


def cmd_check(recording, wavdir, expected_file):
    with open(expected_file) as f:
        expected = [line.split()[0] for line in f if line.strip()]
    expected = [k for k in expected if k not in NOT_LOOKED_FOR]
    heard = find(load_clips(wavdir), read_from(recording, 0))
    keys = [key for _, key, _ in heard]
    print("heard %d clips, expected %d" % (len(keys), len(expected)))
    width = max(len(k) for k in keys + expected + ["expected"])
    ok = keys == expected
    for i in range(max(len(keys), len(expected))):
        got = "%8.2f s  %s" % (heard[i][0] / BYTES_PER_SECOND, keys[i]) if i < len(keys) else "-"
        want = expected[i] if i < len(expected) else "-"
        mark = "" if i < len(keys) and i < len(expected) and keys[i] == want else "   <-- differs"
        print("  %3d  %-*s  %s%s" % (i + 1, width, want, got, mark))
    return 0 if ok else 1


def main(argv):
    if len(argv) >= 3 and argv[0] == "list":
        return cmd_list(argv[1], argv[2])
    if len(argv) >= 6 and argv[0] == "wait":
        return cmd_wait(argv[1], argv[2], int(argv[3]), float(argv[4]), argv[5:])
    if len(argv) == 4 and argv[0] == "check":
        return cmd_check(argv[1], argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
