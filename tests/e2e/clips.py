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
  clips.py whole RECORDING WAVDIR [FROM-SECONDS] [--taps FILE] [--stalls FILE]
      checks that every clip heard plays whole, with no gap inside; prints
      a line per clip, the silences between the clips of a phrase and a
      summary; fails on any gap or cut. A clip may stop where the next one
      begins only when a tap (or click or key) started that next phrase,
      or when a tap started the clip's own phrase and the next one is the
      lesson's step that the tap set going, one or two ticks later:
      --taps names a file with the recording's second at each tap, one a
      line; without it no clip may be stopped. --stalls names a file of
      "SECOND LATE-MS" lines: the recording's second at which a watch of
      the machine woke, and how late; a gap or cut near such a stall is
      told apart (status 3 when every fault is near one, 1 when any is not)
"""
import array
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


# A clip is found again by this many samples taken past its first sound: a
# sound server may soften the first moments of a stream.
WHOLE_SKIP = 400
WHOLE_SIGNATURE = 1000
# Clips less than this far apart belong to one phrase.
PHRASE_PAUSE = 0.1
# A phrase that a tap starts begins within this many seconds of the tap in
# the recording (the tests bound the wait to 0.3 s themselves; the rest is
# the sound written ahead of what the recording holds at the tap).
TAP_REACH = 0.5
# A tap on an answer makes the lesson wait one tick and then speak its next
# step, whether or not the tap's own phrase has ended: taps fall anywhere
# between ticks, so that step comes 1 to 2 s after the tap, and a phrase
# longer than that ("count", 1.13 s, tapped just before a tick) is stopped
# by it. A clip a tap started may be stopped by a clip that comes within
# this window after the tap (or after its first word, where the tests know
# only that); the slack is the ticks' own lateness and the sound's latency.
STEP_AFTER_TAP = (0.8, 2.3)
# A stall covers the recording from its wake-up back by its lateness; a
# fault within this many seconds of that stretch is near it. The gap a
# stall leaves starts when the sound written ahead runs out (some 30 ms
# here), and the recording's length at the wake-up lags what the server
# played by the pipe's unread bytes (up to the stall's length when the
# reader stalled too): a stop of every process for 300 ms left its gap
# 30 ms after the wake-up's place, a 101 ms stall under load one inside
# its stretch. 0.2 s holds both with room and is still short beside the
# clips (0.5 to 2 s), so a fault elsewhere in the same word is not excused.
STALL_REACH = 0.2


def samples_of(path):
    with wave.open(path) as w:
        return array.array("h", w.readframes(w.getnframes()))


def first_difference(heard, at, clip, start):
    """The first index i >= start where heard[at + i] != clip[i], or None."""
    end = len(clip)
    if at + end > len(heard):
        end = len(heard) - at
    lo = start
    step = 2048
    while lo < end:
        hi = min(end, lo + step)
        if heard[at + lo:at + hi] != clip[lo:hi]:
            for i in range(lo, hi):
                if heard[at + i] != clip[i]:
                    return i
        lo = hi
    return None if end == len(clip) else end


def read_numbers(path, columns):
    """The first COLUMNS numbers of every line of a file (none if no path)."""
    if path is None:
        return []
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= columns:
                rows.append(tuple(float(x) for x in fields[:columns]))
    return rows


def near_stall(stalls, position):
    """The (second, late-ms) stall near a recording sample, or None."""
    when = position / RATE
    for woke, late in stalls:
        if woke - late / 1000.0 - STALL_REACH <= when <= woke + STALL_REACH:
            return woke, late
    return None


def cmd_whole(recording, wavdir, from_seconds=0.0, taps=(), stalls=()):
    raw = read_from(recording, 0)
    raw = raw[:len(raw) // 2 * 2]
    heard = array.array("h", raw)
    clips = []
    for key, name in sorted(VOICE.items()):
        if key in NOT_LOOKED_FOR:
            continue
        data = samples_of(os.path.join(wavdir, name + ".wav"))
        lead = 0
        while lead < len(data) and data[lead] == 0:
            lead += 1
        skip = min(lead + WHOLE_SKIP, max(0, len(data) - WHOLE_SIGNATURE))
        clips.append((key, data, skip, lead, data[skip:skip + WHOLE_SIGNATURE].tobytes()))
    found = []
    for key, data, skip, lead, signature in clips:
        at = raw.find(signature)
        while at >= 0:
            if at % 2 == 0:
                start = at // 2 - skip
                if start >= from_seconds * RATE:
                    found.append((start, key, data, skip, lead))
            at = raw.find(signature, at + 2)
    found.sort(key=lambda f: f[0])

    def tapped(sample):
        """A tap started the phrase that begins at this sample."""
        return any(t <= sample / RATE <= t + TAP_REACH for t in taps)

    def stepped_over(start, following):
        """A tap started the clip at `start`, and the lesson's step it set
        going begins at `following`."""
        return any(t <= start / RATE <= t + TAP_REACH
                   and STEP_AFTER_TAP[0] <= following / RATE - t <= STEP_AFTER_TAP[1]
                   for t in taps)

    gaps = cuts = replaced = whole = excused = 0
    pauses = []

    def fault(notes, position, text):
        nonlocal excused
        stall = near_stall(stalls, position)
        if stall:
            excused += 1
            text += " (near a stall of the machine: %.0f ms late at %.2f s)" % (stall[1], stall[0])
        notes.append(text)

    for n, (start, key, data, skip, _) in enumerate(found):
        following, following_lead = found[n + 1][0::4] if n + 1 < len(found) else (None, 0)
        when = start / RATE
        length = len(data) / RATE
        notes = []
        at = start
        index = skip
        while True:
            diff = first_difference(heard, at, data, index)
            if diff is None:
                break
            # The next clip took the channel where this one stops: a tap
            # began a new phrase, or else the word is cut.
            if following is not None and following <= at + diff <= following + following_lead + 50:
                if tapped(following):
                    notes.append("replaced by the next clip at %.2f of %.2f s" % (diff / RATE, length))
                    replaced += 1
                elif stepped_over(start, following):
                    notes.append("stopped by the lesson's next step at %.2f of %.2f s"
                                 % (diff / RATE, length))
                    replaced += 1
                else:
                    fault(notes, at + diff, "CUT at %.2f of %.2f s by the next clip, with no tap before it"
                          % (diff / RATE, length))
                    cuts += 1
                break
            rest = data[diff:diff + WHOLE_SIGNATURE].tobytes()
            later = raw.find(rest, 2 * (at + diff), 2 * (at + diff + 2 * RATE)) if len(rest) >= 200 else -1
            while later >= 0 and later % 2:
                later = raw.find(rest, later + 1, 2 * (at + diff + 2 * RATE))
            if later < 0:
                fault(notes, at + diff, "CUT at %.2f of %.2f s" % (diff / RATE, length))
                cuts += 1
                break
            silence = later // 2 - (at + diff)
            fault(notes, at + diff, "GAP of %.1f ms at %.2f s" % (1000.0 * silence / RATE, diff / RATE))
            gaps += 1
            at += silence
            index = diff
        if not notes:
            whole += 1
            notes.append("whole")
        end = start + len(data)
        if following is not None and 0 <= following - end < PHRASE_PAUSE * RATE:
            pauses.append(1000.0 * (following - end) / RATE)
        print("%8.2f s  %-14s %s" % (when, key, "; ".join(notes)))
    pauses.sort()
    if pauses:
        print("silence between clips of a phrase: median %.1f ms, max %.1f ms (%d)"
              % (pauses[len(pauses) // 2], pauses[-1], len(pauses)))
    print("clips %d whole %d replaced %d gaps %d cuts %d near-stalls %d"
          % (len(found), whole, replaced, gaps, cuts, excused))
    if not found:
        return 1
    if gaps + cuts == 0:
        return 0
    return 3 if excused == gaps + cuts else 1


def whole_command(argv):
    recording, wavdir, rest = argv[0], argv[1], argv[2:]
    options = {"--taps": None, "--stalls": None}
    from_seconds = 0.0
    while rest:
        if rest[0] in options and len(rest) >= 2:
            options[rest[0]] = rest[1]
            rest = rest[2:]
        else:
            from_seconds = float(rest[0])
            rest = rest[1:]
    taps = [t for t, in read_numbers(options["--taps"], 1)]
    stalls = read_numbers(options["--stalls"], 2)
    return cmd_whole(recording, wavdir, from_seconds, taps, stalls)


def main(argv):
    if len(argv) >= 3 and argv[0] == "list":
        return cmd_list(argv[1], argv[2])
    if len(argv) >= 6 and argv[0] == "wait":
        return cmd_wait(argv[1], argv[2], int(argv[3]), float(argv[4]), argv[5:])
    if len(argv) >= 3 and argv[0] == "whole":
        return whole_command(argv[1:])
    if len(argv) == 4 and argv[0] == "check":
        return cmd_check(argv[1], argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
