#!/usr/bin/env python3
"""Tests for clips.py's judging of whole clips (standard library only).

Run: python3 tests/e2e/test_clips.py

The clips are made up here (noise, so that each is found only where it
was put), and so is the recording: the clips laid into silence where the
case says, each stopped where the next begins, as the game's channel does.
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
LENGTHS = {"cnt": 1.13}


def noise(name):
    generator = random.Random(name)
    count = int(LENGTHS.get(name, 0.4) * RATE)
    return array.array("h", (generator.randint(-8000, 8000) or 1 for _ in range(count)))


class Whole(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.wavs = cls.folder.name
        for name in set(clips.VOICE.values()):
            with wave.open(os.path.join(cls.wavs, name + ".wav"), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(noise(name).tobytes())

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def judge(self, laid, taps):
        """clips.py whole on a recording of (second, clip name) laid in
        order, each cut where the next starts; gives (status, output)."""
        heard = array.array("h", [0] * (8 * RATE))
        for n, (second, name) in enumerate(laid):
            data = noise(name)
            start = int(second * RATE)
            end = int(laid[n + 1][0] * RATE) if n + 1 < len(laid) else start + len(data)
            end = min(end, start + len(data))
            heard[start:end] = data[:end - start]
        recording = os.path.join(self.wavs, "recording.raw")
        with open(recording, "wb") as f:
            f.write(heard.tobytes())
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = clips.cmd_whole(recording, self.wavs, 0.0, taps, [])
        return status, out.getvalue()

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


if __name__ == "__main__":
    unittest.main()
