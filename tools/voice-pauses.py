#!/usr/bin/env python3
"""Find where to cut a spoken list into its words.

Usage: voice-pauses.py WAV COUNT

WAV is 16-bit PCM speech of a list said in one go, such as "one, two,
three"; COUNT is the number of pauses between its words (one less than the
words).  Prints COUNT times in seconds, one a line and in order: the middle
of each of the COUNT longest pauses inside the speech.  The silence before
the first word and after the last is not a pause.  A stop consonant's
closure is quiet too, but shorter than the pause a comma brings, so the
longest pauses are the ones between words.  Exits 1 when the speech has
fewer pauses than asked for.
"""

import array
import math
import sys
import wave

FRAME = 0.005           # seconds per loudness measurement
QUIET_DB = -35.0        # a frame this far below the loudest frame is quiet
MIN_PAUSE = 0.040       # shorter quiet runs are not pauses at all


def frame_levels(path):
    """(frame length in seconds, level in dB of every frame, mono mix)."""
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            raise ValueError(f"{path}: not 16-bit PCM")
        channels, rate = w.getnchannels(), w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    size = max(1, int(rate * FRAME)) * channels
    levels = []
    for start in range(0, len(samples), size):
        chunk = samples[start:start + size]
        energy = sum(s * s for s in chunk) / len(chunk)
        levels.append(10 * math.log10(energy) if energy else -math.inf)
    return size / channels / rate, levels


def pauses(path):
    """(start, end) in seconds of every pause between the first and the last sound."""
    step, levels = frame_levels(path)
    loudest = max(levels, default=-math.inf)
    if loudest == -math.inf:
        return []
    quiet = [level < loudest + QUIET_DB for level in levels]
    found = []
    start = None
    for i, q in enumerate(quiet):
        if q and start is None:
            start = i
        elif not q and start is not None:
            if start > 0 and (i - start) * step >= MIN_PAUSE:
                found.append((start * step, i * step))
            start = None
    return found  # a quiet run still open at the end is the trailing silence


def cuts(path, count):
    """Middles of the `count` longest pauses, in time order; None if too few."""
    found = pauses(path)
    if len(found) < count:
        return None
    longest = sorted(found, key=lambda p: p[1] - p[0], reverse=True)[:count]
    return sorted((a + b) / 2 for a, b in longest)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: voice-pauses.py WAV COUNT\n")
        return 2
    count = int(argv[2])
    found = cuts(argv[1], count)
    if found is None:
        sys.stderr.write(f"{argv[1]}: fewer than {count} pauses between words\n")
        return 1
    for t in found:
        print(f"{t:.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
