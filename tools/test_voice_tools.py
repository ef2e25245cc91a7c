#!/usr/bin/env python3
"""Tests for wavpack.py, check-voice.py and voice-pauses.py (standard library only).

Run: python3 tools/test_voice_tools.py

The clips are made up here (a tone with a little silence around it), so the
tests need neither RHVoice nor the shipped clips.
"""

import contextlib
import importlib.util
import io
import math
import os
import struct
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, filename):
    found = importlib.util.spec_from_file_location(name, os.path.join(HERE, filename))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


wavpack = load("wavpack", "wavpack.py")
check = load("check_voice", "check-voice.py")
pauses = load("voice_pauses", "voice-pauses.py")


def tone(seconds, channels, rate, amplitude=8000, lead=0.0):
    """16-bit PCM samples of a 220 Hz tone, after `lead` seconds of silence."""
    frames = []
    for i in range(int(seconds * rate)):
        t = i / rate
        v = 0 if t < lead else int(amplitude * math.sin(2 * math.pi * 220 * t))
        frames.extend([max(-32768, min(32767, v))] * channels)  # loud tones clip
    return struct.pack(f"<{len(frames)}h", *frames)


def sox_style_wav(channels, rate, data):
    """A WAV as another tool might write it: an extra chunk before the data."""
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * 2 * channels, 2 * channels, 16)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
            + b"LIST" + struct.pack("<I", 4) + b"INFO"
            + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def good_clip(name, seconds=0.3):
    channels, rate = (2, 32000) if name in check.STEREO_32K else (1, 22050)
    return wavpack.build(channels, rate, tone(seconds, channels, rate))


class WavpackTest(unittest.TestCase):
    def test_repacks_into_shipped_layout(self):
        data = tone(0.1, 1, 22050)
        with tempfile.TemporaryDirectory() as d:
            src, dst = os.path.join(d, "in.wav"), os.path.join(d, "out.wav")
            with open(src, "wb") as f:
                f.write(sox_style_wav(1, 22050, data))
            self.assertEqual(wavpack.main(["wavpack.py", src, dst]), 0)
            with open(dst, "rb") as f:
                out = f.read()
        self.assertEqual(out[:4], b"RIFF")
        self.assertEqual(struct.unpack_from("<I", out, 4)[0], len(out) - 8)
        self.assertEqual(out[12:16], b"fmt ")
        self.assertEqual(out[36:40], b"data")
        self.assertEqual(out[44:44 + len(data)], data)  # samples untouched
        tail = out[44 + len(data):]
        self.assertEqual(len(tail), 68)
        self.assertEqual(tail[:4] + tail[8:16], b"LISTINFOISFT")

    def test_rejects_input_that_is_not_16_bit_pcm(self):
        fmt = struct.pack("<HHIIHH", 3, 1, 22050, 88200, 4, 32)  # float
        body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", 4) + b"\0" * 4
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "in.wav")
            with open(src, "wb") as f:
                f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
            with self.assertRaises(ValueError):
                wavpack.read_pcm16(src)


class ClipCheckTest(unittest.TestCase):
    def errors(self, name, blob):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, name + ".wav")
            with open(path, "wb") as f:
                f.write(blob)
            return check.Clip(name, path).errors

    def test_clip_faults(self):
        good = good_clip("f1")
        quiet = wavpack.build(1, 22050, tone(0.3, 1, 22050, amplitude=200))
        cases = [
            # (what, clip name, file bytes, expected fragment of an error or None)
            ("good mono clip", "f1", good, None),
            ("good stereo bonus clip", "bns", good_clip("bns"), None),
            ("bonus clip in mono", "bns", good_clip("f1"), "want 2 ch 32000"),
            ("mono clip at 32 kHz", "f1", wavpack.build(1, 32000, tone(0.3, 1, 32000)), "want 1 ch 22050"),
            ("wrong RIFF size", "f1", good[:4] + struct.pack("<I", len(good)) + good[8:], "RIFF size"),
            ("extra chunk before data", "f1", sox_style_wav(1, 22050, tone(0.3, 1, 22050)), "chunks"),
            ("tail chunk missing", "f1", self.without_tail(good), "chunks"),
            ("tail chunk of wrong size", "f1", self.with_tail_size(good, 52), "last chunk is 60 bytes"),
            ("nearly silent", "f1", quiet, "nearly silent"),
            ("clipped", "f1", wavpack.build(1, 22050, tone(0.3, 1, 22050, amplitude=40000)), "clipped"),
            ("long leading silence", "f1", wavpack.build(1, 22050, tone(0.3, 1, 22050, lead=0.1)), "leading silence"),
            ("not a WAV at all", "f1", b"hello", "not RIFF/WAVE"),
        ]
        for what, name, blob, expected in cases:
            with self.subTest(what):
                errs = self.errors(name, blob)
                if expected is None:
                    self.assertEqual(errs, [])
                else:
                    self.assertTrue(any(expected in e for e in errs), errs)

    @staticmethod
    def without_tail(blob):
        body = blob[8:-68]
        return b"RIFF" + struct.pack("<I", len(body)) + body

    @staticmethod
    def with_tail_size(blob, payload):
        body = blob[8:-68] + b"LIST" + struct.pack("<I", payload) + b"INFO" + b"\0" * (payload - 4)
        return b"RIFF" + struct.pack("<I", len(body)) + body


class PhraseSumTest(unittest.TestCase):
    def run_check(self, lengths):
        """Write every clip with the given lengths (default 0.3 s); run main."""
        with tempfile.TemporaryDirectory() as d:
            for _, name in check.CLIPS:
                with open(os.path.join(d, name + ".wav"), "wb") as f:
                    f.write(good_clip(name, lengths.get(name, 0.3)))
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check.main(["check-voice.py", d])
            return code, out.getvalue()

    def test_sums_against_limits(self):
        cases = [
            # (what, clip lengths, exit code, phrase that must be flagged)
            ("all short", {}, 0, None),
            ("figure plus a number over 1.8 s", {"fig": 1.0, "f8": 0.9}, 1, "figure 8"),
            ("an item clip over 1.8 s", {"i4": 1.9}, 1, "item4"),
            ("bonus plus a counting word over 1.8 s", {"bns": 0.9, "t7": 1.0}, 1, "bonus 7th"),
            ("prize and st34 over 2.8 s", {"pri": 2.0, "st34": 0.9}, 1, "prize st34"),
            ("closing phrase over 3.8 s", {"cng": 1.0, "pri": 2.0, "f9": 0.3, "st56": 0.6}, 1,
             "congratulation prize 9 st56"),
        ]
        for what, lengths, code, flagged in cases:
            with self.subTest(what):
                got, out = self.run_check(lengths)
                self.assertEqual(got, code, out)
                if flagged:
                    sums = out.split("\nphrase ", 1)[1].splitlines()
                    line = next(l for l in sums if l.startswith(flagged + " "))
                    self.assertTrue(line.endswith("FAIL"), line)

    def test_missing_clip_fails(self):
        with tempfile.TemporaryDirectory() as d:
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(check.main(["check-voice.py", d]), 1)
            self.assertIn("cannot read", out.getvalue())


class PauseTest(unittest.TestCase):
    RATE = 24000

    def spoken(self, parts):
        """A WAV of tone bursts ("words") and silences, given as
        (seconds, amplitude) in order; returns its path."""
        data = b"".join(tone(secs, 1, self.RATE, amplitude=amp) for secs, amp in parts)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "list.wav")
        with open(path, "wb") as f:
            f.write(wavpack.build(1, self.RATE, data))
        return path

    def test_cuts_in_the_middle_of_the_longest_pauses(self):
        # Silence, word, comma pause, a word with a short stop closure in it,
        # a quieter word after a longer pause, silence.
        path = self.spoken([(0.10, 0), (0.30, 8000), (0.20, 0),
                            (0.15, 8000), (0.06, 0), (0.15, 8000), (0.30, 0),
                            (0.25, 3000), (0.20, 0)])
        cases = [
            # (pauses asked for, expected cuts in seconds)
            (2, [0.50, 1.11]),
            (3, [0.50, 0.78, 1.11]),  # the closure is a pause too, when asked for
        ]
        for count, expected in cases:
            with self.subTest(count=count):
                got = pauses.cuts(path, count)
                self.assertEqual(len(got), len(expected), got)
                for g, e in zip(got, expected):
                    self.assertAlmostEqual(g, e, delta=0.006)

    def test_too_few_pauses_fail(self):
        path = self.spoken([(0.10, 0), (0.30, 8000), (0.20, 0), (0.30, 8000), (0.10, 0)])
        self.assertIsNone(pauses.cuts(path, 2))
        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(pauses.main(["voice-pauses.py", path, "2"]), 1)

    def test_silence_has_no_pauses(self):
        self.assertEqual(pauses.pauses(self.spoken([(0.5, 0)])), [])


if __name__ == "__main__":
    unittest.main()
