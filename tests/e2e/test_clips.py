#!/usr/bin/env python3
"""Tests for clips.py's judging of whole clips (standard library only).

Run: python3 tests/e2e/test_clips.py

The clips are made up here (noise, so that each is found only where it
was put; the two of "bonus" stereo at 32000 Hz, as the game's are), and so
is the recording: the clips laid into silence where the case says, as the
game's channel plays them (converted to mono at 22050 Hz by SDL), each
stopped where the next begins.
"""

import array
import contextlib
import importlib.util
import io
import os
import random
import tempfile
import unittest
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
found = importlib.util.spec_from_file_location("clips", os.path.join(HERE, "clips.py"))
clips = importlib.util.module_from_spec(found)
found.loader.exec_module(clips)
RATE = clips.RATE

# The clip "count" is 1.13 s long, as the game's is; the others are short.
LENGTHS = {"cnt": 1.13, "bns": 0.442, "bns2": 0.797}
# The clips that are stereo at 32000 Hz, as "bonus" and "bonus2" are.
STEREO_32K = {"bns", "bns2"}


def channels_and_rate(name):
    return (2, 32000) if name in STEREO_32K else (1, RATE)


def noise(name):
    """The clip's samples as its file holds them (interleaved if stereo)."""
    generator = random.Random(name)
    channels, rate = channels_and_rate(name)
    count = int(LENGTHS.get(name, 0.4) * rate) * channels
    return array.array("h", (generator.randint(-8000, 8000) or 1 for _ in range(count)))


def played(name, channels=None, rate=None):
    """The clip as the channel plays it, its file's samples read as
    `channels` at `rate` (its own format unless told)."""
    own = channels_and_rate(name)
    data = clips.convert(noise(name).tobytes(), channels or own[0], rate or own[1])
    return array.array("h", data)


class Whole(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.wavs = cls.folder.name
        for name in set(clips.VOICE.values()):
            with wave.open(os.path.join(cls.wavs, name + ".wav"), "wb") as w:
                channels, rate = channels_and_rate(name)
                w.setnchannels(channels)
                w.setsampwidth(2)
                w.setframerate(rate)
                w.writeframes(noise(name).tobytes())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def lay(self, laid):
        """A recording of (second, clip name[, samples]) laid in order,
        each cut where the next starts; gives its path."""
        heard = array.array("h", [0] * (8 * RATE))
        for n, (second, name, *samples) in enumerate(laid):
            data = samples[0] if samples else played(name)
            start = int(second * RATE)
            end = int(laid[n + 1][0] * RATE) if n + 1 < len(laid) else start + len(data)
            end = min(end, start + len(data))
            heard[start:end] = data[:end - start]
        recording = os.path.join(self.wavs, "recording.raw")
        with open(recording, "wb") as f:
            f.write(heard.tobytes())
        return recording

    def run_judge(self, command, *arguments):
        """(status, output) of one of clips.py's commands."""
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = command(*arguments)
        return status, out.getvalue()

    def narration(self, *lines):
        path = os.path.join(self.wavs, "narration.txt")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in lines))
        return path

    def judge(self, laid, taps):
        """clips.py whole on a recording laid as `lay` says."""
        return self.run_judge(clips.cmd_whole, self.lay(laid), self.wavs, 0.0, taps, [])

    def test_a_clip_stopped_by_the_next(self):
        # "count" starts at 1.0 s; the clip after it begins at `next`.
        cases = [
            # (why, next clip's second, taps' seconds, status, note)
            ("played out, then the next word", 2.2, [0.95], 0, "whole"),
            ("a tap on an answer, the lesson's step a tick later", 2.07, [0.95], 0,
             "stopped by the lesson's next step at 1.07 of 1.13 s"),
            ("a new tap's answer", 1.6, [0.95, 1.55], 0, "replaced by the next clip"),
            ("no tap at all", 2.07, [], 1, "CUT at 1.07 of 1.13 s by the next clip, with no tap"),
            ("too soon after the tap for a tick", 1.5, [0.95], 1, "CUT at 0.50 of 1.13 s"),
            ("the tap started an earlier phrase", 2.07, [0.2], 1, "CUT at 1.07 of 1.13 s"),
        ]
        for why, following, taps, status, note in cases:
            with self.subTest(why):
                got, output = self.judge([(1.0, "cnt"), (following, "f1")], taps)
                line = next(line for line in output.splitlines() if " count " in line)
                self.assertIn(note, line, output)
                self.assertEqual(status, got, output)

    def test_a_stereo_32k_clip_is_found_only_at_its_own_rate(self):
        # "bonus 1th": the bonus clip at 1.0 s, "1th" right after it.
        cases = [
            # (why, the clip's file read as (channels, rate), found)
            ("converted from its own stereo 32000 Hz", (2, 32000), True),
            ("played as if recorded at 22050 Hz (0.64 s, not 0.44)", (2, 22050), False),
            ("played as mono at 32000 Hz", (1, 32000), False),
            ("played as mono at 22050 Hz, unconverted", (1, RATE), False),
        ]
        for why, (channels, rate), found in cases:
            with self.subTest(why):
                bonus = played("bns", channels, rate)
                recording = self.lay([(1.0, "bns", bonus), (1.0 + len(bonus) / RATE, "t1")])
                narration = self.narration("- bonus 1th")
                status, output = self.run_judge(clips.cmd_check, recording, self.wavs, narration)
                self.assertEqual(0 if found else 1, status, output)
                if not found:
                    self.assertIn("first difference: clip 1: expected 'bonus', heard '1th'", output)
                status, output = self.run_judge(clips.cmd_whole, recording, self.wavs, 0.0, [], [])
                self.assertEqual(found, any(" bonus " in line and line.endswith("whole")
                                            for line in output.splitlines()), output)
        self.assertAlmostEqual(0.442, len(played("bns")) / RATE, places=2)

    def test_a_pause_between_the_words_of_a_phrase(self):
        # "figure" (0.4 s) at 1.0 s, "3" after the silence, "item3" right
        # after it.
        cases = [
            # (why, silence in seconds, the narration, status)
            ("back to back, as the game plays them", 0.0, ["- figure 3 item3"], 0),
            ("a silence no listener hears", 0.05, ["- figure 3 item3"], 0),
            ("just over the limit", 0.07, ["- figure 3 item3"], 1),
            ("300 ms after the word", 0.3, ["- figure 3 item3"], 1),
            ("between two phrases, not judged", 0.3, ["- figure", "- 3 item3"], 0),
        ]
        for why, silence, lines, status in cases:
            with self.subTest(why):
                recording = self.lay([(1.0, "fig"), (1.4 + silence, "f3"), (1.8 + silence, "i3")])
                got, output = self.run_judge(clips.cmd_pauses, recording, self.wavs,
                                             self.narration(*lines), 60.0)
                self.assertEqual(status, got, output)
                self.assertEqual(status == 1, "PAUSE of %.1f ms after 'figure'" % (1000 * silence)
                                 in output, output)

    def test_a_phrase_at_its_tick(self):
        # "figure 1" at 1.0 s; then "item1", due 2 ticks later, or due 2
        # ticks after a tap at 1.5 s (1 to 2 s after it).
        cases = [
            # (why, when item1 is due, its second, status)
            ("on its tick", "+2", 3.05, 0),
            ("a tick late", "+2", 4.0, 1),
            ("a tick early", "+2", 2.0, 1),
            ("within the tick after a tap", "tap+2", 3.3, 0),
            ("before the tick after a tap", "tap+2", 2.2, 1),
            ("a tick later than due after a tap", "tap+2", 4.3, 1),
        ]
        taps = os.path.join(self.wavs, "taps.txt")
        with open(taps, "w") as f:
            f.write("1.5 item1\n")
        for why, when, second, status in cases:
            with self.subTest(why):
                recording = self.lay([(1.0, "fig"), (1.4, "f1"), (second, "i1")])
                lines = ["- figure 1", when + " item1"]
                if when.startswith("tap"):
                    lines = ["- figure", "tap 1", when + " item1"]
                got, output = self.run_judge(clips.cmd_pacing, recording, self.wavs,
                                             self.narration(*lines), taps, 1.0)
                self.assertEqual(status, got, output)


if __name__ == "__main__":
    unittest.main()
