#!/usr/bin/env python3
"""Finds the game's voice clips in a recording of its sound output.

The recording is what SDL's disk audio driver writes: raw signed 16-bit
little-endian mono samples at 22050 Hz. The game's sound channel plays the
16-bit mono 22050 Hz clips unchanged and converts the others (the two
stereo 32 kHz clips of "bonus") with SDL's converter, so each clip's
samples, converted the same way here, appear in it exactly; a clip is
found by the first 50 ms of its sound (a newer clip may cut it short after
that). A clip converted from another rate or channel count than its own
has other samples and is not found.

A narration file holds the phrases the lesson must speak, one a line, as
tests/narration.py writes them out from the lesson's plan: when the phrase
is due, then its voice keys (any blanks between them). When is "-" (not
timed), "+N" (N ticks of one second after the previous phrase began),
"tap" (a click phrase, started by the next tap) or "tap+N" (the lesson's
step N ticks after the last tap: the tap falls between two ticks, so it
begins N - 1 to N seconds after it).

  clips.py list RECORDING WAVDIR
      every clip found: byte offset, seconds, voice key
  clips.py wait RECORDING WAVDIR FROM SECONDS KEY...
      waits until one of the keys is heard at or after byte FROM; prints
      "OFFSET END KEY" (END: where the clip would end if played out)
  clips.py check RECORDING WAVDIR NARRATION
      compares the clips heard with the narration's keys, in order
  clips.py pauses RECORDING WAVDIR NARRATION LIMIT-MS
      the silence between the words of each phrase of the narration (as far
      as the clips heard agree with it); fails on any longer than LIMIT-MS
  clips.py pacing RECORDING WAVDIR NARRATION TAPS SCALE
      when each timed phrase of the narration begins, against its tick;
      TAPS holds the recording's second at each tap, first on each line;
      SCALE is the recording's seconds per second of real time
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
import functools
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

# SDL's audio converter, as the game's sound channel builds it for every
# clip that is not already 16-bit mono at 22050 Hz (platform/WaveClip.cpp).
AUDIO_S16LSB = 0x8010


@functools.lru_cache(maxsize=None)
def _sdl():
    import ctypes
    import ctypes.util

    class AudioCVT(ctypes.Structure):  # SDL_AudioCVT, packed as SDL declares it
        _pack_ = 1
        _fields_ = [("needed", ctypes.c_int), ("src_format", ctypes.c_uint16),
                    ("dst_format", ctypes.c_uint16), ("rate_incr", ctypes.c_double),
                    ("buf", ctypes.c_void_p), ("len", ctypes.c_int), ("len_cvt", ctypes.c_int),
                    ("len_mult", ctypes.c_int), ("len_ratio", ctypes.c_double),
                    ("filters", ctypes.c_void_p * 10), ("filter_index", ctypes.c_int)]

    library = ctypes.CDLL(ctypes.util.find_library("SDL2") or "libSDL2-2.0.so.0")
    library.SDL_BuildAudioCVT.argtypes = [ctypes.POINTER(AudioCVT), ctypes.c_uint16, ctypes.c_uint8,
                                          ctypes.c_int, ctypes.c_uint16, ctypes.c_uint8, ctypes.c_int]
    library.SDL_ConvertAudio.argtypes = [ctypes.POINTER(AudioCVT)]
    return ctypes, library, AudioCVT


def convert(data, channels, rate):
    """16-bit little-endian samples of `channels` at `rate`, as SDL converts
    them to 16-bit mono at RATE."""
    if (channels, rate) == (1, RATE):
        return data
    ctypes, library, AudioCVT = _sdl()
    cvt = AudioCVT()
    if library.SDL_BuildAudioCVT(ctypes.byref(cvt), AUDIO_S16LSB, channels, rate,
                                 AUDIO_S16LSB, 1, RATE) < 0:
        raise ValueError("SDL cannot convert %d channels at %d Hz" % (channels, rate))
    # The structure as read back must be SDL's own: its ratio tells.
    if abs(cvt.len_ratio - RATE / rate / channels) > 1e-6:
        raise ValueError("SDL_AudioCVT not as expected (ratio %f)" % cvt.len_ratio)
    buffer = ctypes.create_string_buffer(len(data) * max(1, cvt.len_mult))
    ctypes.memmove(buffer, data, len(data))
    cvt.buf = ctypes.cast(buffer, ctypes.c_void_p)
    cvt.len = len(data)
    if library.SDL_ConvertAudio(ctypes.byref(cvt)) != 0:
        raise ValueError("SDL_ConvertAudio failed")
    return buffer.raw[:cvt.len_cvt // 2 * 2]


def channel_bytes(path):
    """A clip's samples as the sound channel plays them: 16-bit mono at
    RATE, as long as the clip is at its own rate."""
    with wave.open(path) as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.getnframes()
        data = w.readframes(frames)
    if width != 2:
        raise ValueError("%s: not 16-bit PCM" % path)
    data = convert(data, channels, rate)
    wanted = frames * RATE / rate
    if abs(len(data) // 2 - wanted) > 2 + wanted / 100:
        raise ValueError("%s: %d samples after conversion, not about %.0f"
                         % (path, len(data) // 2, wanted))
    return data


class Clip:
    def __init__(self, key, path):
        data = channel_bytes(path)
        self.key = key
        self.length = len(data)
        lead = 0
        while lead < len(data) // 2 and data[2 * lead:2 * lead + 2] == b"\0\0":
            lead += 1
        self.lead = 2 * lead
        self.signature = data[self.lead:self.lead + 2 * SIGNATURE_SAMPLES]


def load_clips(wavdir, keys=None):
    """The clips of the vocabulary (of the keys named, if any)."""
    return [Clip(key, os.path.join(wavdir, name + ".wav"))
            for key, name in sorted(VOICE.items()) if keys is None or key in keys]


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
    clips = load_clips(wavdir, set(keys))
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


def read_narration(path):
    """[(when, [key...])] of a narration file."""
    phrases = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields:
                phrases.append((fields[0], fields[1:]))
    return phrases


def aligned(recording, wavdir, narration):
    """The narration's phrases, the clips heard, and for each phrase the
    clips heard for its words ([(offset, key, clip)]) as far as the keys
    heard agree with the narration's, in order."""
    phrases = read_narration(narration)
    heard = find(load_clips(wavdir), read_from(recording, 0))
    per_phrase = []
    i = 0
    for _, keys in phrases:
        words = []
        for key in keys:
            if i >= len(heard) or heard[i][1] != key:
                return phrases, heard, per_phrase
            words.append(heard[i])
            i += 1
        per_phrase.append(words)
    return phrases, heard, per_phrase


def cmd_check(recording, wavdir, narration):
    phrases, heard, _ = aligned(recording, wavdir, narration)
    expected = [key for _, keys in phrases for key in keys]
    keys = [key for _, key, _ in heard]
    print("heard %d clips, expected %d" % (len(keys), len(expected)))
    width = max(len(k) for k in keys + expected + ["expected"])
    ok = keys == expected
    first = None
    for i in range(max(len(keys), len(expected))):
        got = "%8.2f s  %s" % (heard[i][0] / BYTES_PER_SECOND, keys[i]) if i < len(keys) else "-"
        want = expected[i] if i < len(expected) else "-"
        same = i < len(keys) and i < len(expected) and keys[i] == want
        if not same and first is None:
            first = "clip %d: expected '%s', heard %s" % (
                i + 1, want, "'%s' at %.2f s" % (keys[i], heard[i][0] / BYTES_PER_SECOND)
                if i < len(keys) else "nothing")
        print("  %3d  %-*s  %s%s" % (i + 1, width, want, got, "" if same else "   <-- differs"))
    if first:
        print("first difference: " + first)
    return 0 if ok else 1


def cmd_pauses(recording, wavdir, narration, limit_ms):
    """The silence between each word of a phrase and the one before it:
    from where the earlier clip ends, played out, to where the next begins."""
    phrases, _, per_phrase = aligned(recording, wavdir, narration)
    pauses = []
    for words in per_phrase:
        for (at, key, clip), (following, next_key, _) in zip(words, words[1:]):
            pauses.append((1000.0 * (following - at - clip.length) / BYTES_PER_SECOND,
                           at / BYTES_PER_SECOND, key, next_key))
    longer = [p for p in pauses if p[0] > limit_ms]
    for ms, when, key, next_key in longer:
        print("PAUSE of %.1f ms after '%s' at %.2f s, before '%s'" % (ms, key, when, next_key))
    judged = sum(1 for words in per_phrase if len(words) > 1)
    longest = max(pauses, default=(0.0, 0.0, "-", "-"))
    print("silence between the words of a phrase: %d words after another in %d phrases "
          "(of %d); longest %.1f ms, after '%s' at %.2f s; %d over %g ms"
          % (len(pauses), judged, sum(1 for _, keys in phrases if len(keys) > 1),
             longest[0], longest[2], longest[1], len(longer), limit_ms))
    return 1 if longer or not pauses else 0


# Phrases due N ticks after another begin within this many seconds of
# N ticks of the recording; a step's own work and the sound's buffering
# move them by some tens of milliseconds.
TICK_SLACK = 0.5
# A tap's step: the recording at the tap lags what is played by up to a
# buffer or two.
TAP_EARLY = 0.1


def cmd_pacing(recording, wavdir, narration, taps_file, scale):
    phrases, _, per_phrase = aligned(recording, wavdir, narration)
    taps = [t for t, in read_numbers(taps_file, 1)]
    late = 0
    timed = 0
    tap = None
    taps_left = list(taps)
    previous = None
    for (when, keys), words in zip(phrases, per_phrase):
        onset = words[0][0] / BYTES_PER_SECOND if words else None
        verdict = ""
        if when == "tap":
            tap = taps_left.pop(0) if taps_left else None
        elif when.startswith("+") and previous is not None:
            ticks = int(when[1:])
            delay = onset - previous
            ok = abs(delay - ticks * scale) < TICK_SLACK
            verdict = "%.2f s after the phrase before, due %d s%s" % (
                delay, ticks, "" if ok else "   <-- NOT AT ITS TICK")
            timed += 1
            late += not ok
        elif when.startswith("tap+") and tap is not None:
            ticks = int(when[4:])
            delay = onset - tap
            ok = (ticks - 1) * scale - TAP_EARLY < delay < ticks * scale + TICK_SLACK
            verdict = "%.2f s after the tap, due %d to %d s%s" % (
                delay, ticks - 1, ticks, "" if ok else "   <-- NOT AT ITS TICK")
            timed += 1
            late += not ok
        print("%8.2f s  %-6s %-36s %s" % (onset, when, " ".join(keys), verdict))
        previous = onset
    print("phrases at their ticks: %d of %d timed" % (timed - late, timed))
    if len(per_phrase) < len(phrases):
        print("the clips heard differ from the narration after phrase %d of %d"
              % (len(per_phrase), len(phrases)))
        return 1
    return 1 if late or not timed else 0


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
    return array.array("h", channel_bytes(path))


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
    if len(argv) == 5 and argv[0] == "pauses":
        return cmd_pauses(argv[1], argv[2], argv[3], float(argv[4]))
    if len(argv) == 6 and argv[0] == "pacing":
        return cmd_pacing(argv[1], argv[2], argv[3], argv[4], float(argv[5]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
