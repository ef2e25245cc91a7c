#!/usr/bin/env python3
"""Packs the game's clips into the web page's speech file.

  web-voice.py RESOURCE-LIST OUT-FILE DECODER HEARD-DIR

The program in the browser keeps zeroed room for each WAVE resource of the
list and the page hands the clips over as they arrive (see
platform/web/LateResources.cpp). They come one record at a time, in the
order a first lesson needs them, so that its first phrase does not wait for
the rest; each clip's samples Vorbis-coded (by oggenc, at QUALITY), under
a third of the bytes of FLAC's lossless coding, which a phone on mobile
data cannot afford.

A record, all numbers little-endian:
  u8 name length, the resource's name (ASCII)
  u8 kind: 3 = a WAVE file, its samples Vorbis-coded
  u32 length of what follows
  u32 header length H, the H bytes of the file before its samples,
  u32 trailer length T, the T bytes of the file after its samples,
  u32 length C of the codec's headers, then C bytes: the Vorbis
      identification, comment and setup headers, each a u32 length and its
      bytes; C is 0 where they are those of the last record that carried
      some (the first clip of each format carries them, about 3.4 KB),
  u32 CRC-32 (zlib's) of those C bytes, u32 CRC-32 of the packets after it,
  the Vorbis audio packets of the samples, each a u16 length and its
      bytes, with no Ogg pages around them; the decoder's first sample is
      the file's first, and what the last packet holds past the file's
      samples is dropped.

The file is then decoded by DECODER (the web build's zentrovik_voice_decode.js,
the program's own decoding code, run under Node.js), which writes each clip
as the program will hold it; they are kept in HEARD-DIR under the clips'
file names, for the browser tests, which look for these samples in what
the page plays. Each is measured against the WAVE file it came from
(HEARD-DIR/quality.txt lists the figures): its length, its alignment, its
loudness, its noise and its spectrum must be within LIMITS, or no file is
written.
"""
import array
import cmath
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

KIND_VORBIS_WAVE = 3

# oggenc's quality (-1 to 10). Measured on the shipped clips (see LIMITS):
# at 4 the worst word's spectrum was 2.8 dB away from the original, at 5
# 2.4, at 6 1.9, for 239, 266 and 303 KB of sound.
QUALITY = 5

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


def ogg_packets(blob):
    """(packets, granule position of the last page) of a single Ogg stream."""
    packets, pending, at, granule = [], b"", 0, -1
    while at < len(blob):
        if blob[at:at + 4] != b"OggS" or len(blob) - at < 27:
            raise ValueError("not an Ogg page at byte %d" % at)
        granule = struct.unpack_from("<q", blob, at + 6)[0]
        count = blob[at + 26]
        lacing = blob[at + 27:at + 27 + count]
        at += 27 + count
        for size in lacing:
            pending += blob[at:at + size]
            at += size
            if size < 255:
                packets.append(pending)
                pending = b""
    if pending:
        raise ValueError("the Ogg stream ends inside a packet")
    return packets, granule


def vorbis_of(samples, channels, rate, work):
    """(codec headers, audio packets) of 16-bit samples."""
    raw = os.path.join(work, "clip.raw")
    packed = os.path.join(work, "clip.ogg")
    with open(raw, "wb") as f:
        f.write(samples)
    subprocess.run(["oggenc", "--quiet", "--raw", "--raw-bits=16", "--raw-chan=%d" % channels,
                    "--raw-rate=%d" % rate, "--raw-endianness=0", "--quality=%d" % QUALITY,
                    "--serial=1", "--output=" + packed, raw], check=True)
    with open(packed, "rb") as f:
        packets, granule = ogg_packets(f.read())
    frames = len(samples) // (2 * channels)
    if len(packets) < 4 or granule != frames:
        raise ValueError("oggenc gave %d packets for %d samples, ending at %d" % (len(packets), frames, granule))
    if max(len(p) for p in packets[3:]) > 0xffff:
        raise ValueError("a Vorbis packet longer than 64 KB")
    headers = b"".join(struct.pack("<I", len(p)) + p for p in packets[:3])
    audio = b"".join(struct.pack("<H", len(p)) + p for p in packets[3:])
    return headers, audio


# What the clips decoded must keep, each against the WAVE file it came
# from: the same length, the same first sample (no shift within 32
# samples matches better), the loudness within LOUDNESS_DB, the noise of
# the coding at least SEGMENT_SNR_DB below the speech (in 20 ms pieces that
# are not silent, the mean of each piece's ratio), and the spectrum within
# SPECTRUM_DB (log-spectral distance over 512-sample frames, the mean of
# each frame's root-mean-square difference of the two spectra in dB). The
# figures at QUALITY were: loudness within 0.32 dB, the first and last 2 ms
# within 83 of the original samples (of 32768), segmental SNR 16 dB and
# spectral distance 2.4 dB for the worst word (a hushing "sh" and "s",
# whose noise Vorbis codes as noise of the same spectrum, not sample for
# sample), 28 dB and 1.1 dB in the mean. Limits a little past those, so that
# a coder that got worse, or a decoding that slips a sample, fails the
# build.
LIMITS = {"LOUDNESS_DB": 0.5, "SEGMENT_SNR_DB": 14.0, "SPECTRUM_DB": 2.8, "EDGE": 200}
FRAME = 512
SILENT = 100  # sample magnitude, -50 dB below full scale


def mono_samples(blob):
    header, channels, _, samples, _ = split_wave(blob, "clip")
    values = array.array("h", samples)
    if channels == 1:
        return values
    return array.array("h", [sum(values[i:i + channels]) // channels
                             for i in range(0, len(values), channels)])


def spectrum(frame, window, twiddles):
    """Power spectrum of a frame (iterative radix-2 FFT)."""
    n = len(frame)
    data = [complex(x * w) for x, w in zip(frame, window)]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            data[i], data[j] = data[j], data[i]
    size = 2
    while size <= n:
        step = n // size
        for start in range(0, n, size):
            for k in range(size // 2):
                t = twiddles[k * step] * data[start + k + size // 2]
                data[start + k + size // 2] = data[start + k] - t
                data[start + k] += t
        size *= 2
    return [abs(v) ** 2 for v in data[1:n // 2]]


def measure(original, decoded, rate):
    """A clip's figures: lag, loudness change, SNR, segmental SNR, spectral
    distance, largest difference in the first and last 2 ms."""
    n = len(original)
    lag = min(range(-32, 33), key=lambda shift: sum(
        (original[i] - decoded[i + shift]) ** 2 for i in range(max(0, -shift), min(n, n - shift), 3)))
    energy = sum(x * x for x in original)
    noise = sum((x - y) ** 2 for x, y in zip(original, decoded))
    loudness = 10 * math.log10((sum(y * y for y in decoded) + 1) / (energy + 1))
    piece = rate // 50
    ratios = []
    for at in range(0, n - piece + 1, piece):
        part = sum(x * x for x in original[at:at + piece])
        if part > piece * SILENT ** 2:
            error = sum((x - y) ** 2 for x, y in zip(original[at:at + piece], decoded[at:at + piece]))
            ratios.append(max(-10.0, min(35.0, 10 * math.log10(part / max(error, 1)))))
    window = [0.5 - 0.5 * math.cos(2 * math.pi * i / FRAME) for i in range(FRAME)]
    twiddles = [cmath.exp(-2j * math.pi * k / FRAME) for k in range(FRAME // 2)]
    floor = (FRAME * 32768 * 1e-4) ** 2  # -80 dB below a full-scale sine
    distances = []
    for at in range(0, n - FRAME + 1, FRAME // 2):
        if sum(x * x for x in original[at:at + FRAME]) <= FRAME * SILENT ** 2:
            continue
        a = spectrum(original[at:at + FRAME], window, twiddles)
        b = spectrum(decoded[at:at + FRAME], window, twiddles)
        d = [(10 * math.log10((x + floor) / (y + floor))) ** 2 for x, y in zip(a, b)]
        distances.append(math.sqrt(sum(d) / len(d)))
    edge = rate // 500
    return {"lag": lag, "loudness": loudness, "snr": 10 * math.log10((energy + 1) / (noise + 1)),
            "segment_snr": sum(ratios) / len(ratios) if ratios else 35.0,
            "spectrum": sum(distances) / len(distances) if distances else 0.0,
            "edge": max(abs(x - y) for x, y in list(zip(original[:edge], decoded[:edge]))
                        + list(zip(original[-edge:], decoded[-edge:])))}


def faults_of(figures, same_length):
    faults = []
    if not same_length:
        faults.append("its length differs")
    if figures["lag"] != 0:
        faults.append("it is shifted by %d samples" % figures["lag"])
    if abs(figures["loudness"]) > LIMITS["LOUDNESS_DB"]:
        faults.append("its loudness changed by %.2f dB" % figures["loudness"])
    if figures["segment_snr"] < LIMITS["SEGMENT_SNR_DB"]:
        faults.append("segmental SNR %.1f dB" % figures["segment_snr"])
    if figures["spectrum"] > LIMITS["SPECTRUM_DB"]:
        faults.append("spectral distance %.2f dB" % figures["spectrum"])
    if figures["edge"] > LIMITS["EDGE"]:
        faults.append("a difference of %d at an end" % figures["edge"])
    return faults


def judge(order, files, decoded, heard, timings):
    """Compares each decoded clip with its WAVE file, keeps it in HEARD
    under the file's name and writes the figures; the clips' faults."""
    lines = ["%-6s %6s %8s %6s %6s %6s %6s %5s %4s" % ("clip", "bytes", "decode", "loud", "snr", "segsnr",
                                                       "lsd", "edge", "lag")]
    faults = []
    totals = {"snr": 0.0, "segment_snr": 0.0, "spectrum": 0.0}
    for name in order:
        with open(files[name], "rb") as f:
            original = f.read()
        path = os.path.join(decoded, name + ".wav")
        if not os.path.exists(path):
            faults.append("%s: not decoded" % name)
            continue
        with open(path, "rb") as f:
            back = f.read()
        rate = split_wave(original, files[name])[2]
        figures = measure(mono_samples(original), mono_samples(back), rate)
        for key in totals:
            totals[key] += figures[key]
        faults += ["%s: %s" % (name, fault) for fault in faults_of(figures, len(back) == len(original))]
        lines.append("%-6s %6d %6d us %+6.2f %6.1f %6.1f %6.2f %5d %4d" % (
            name, len(original), timings.get(name, -1), figures["loudness"], figures["snr"],
            figures["segment_snr"], figures["spectrum"], figures["edge"], figures["lag"]))
        shutil.copyfile(path, os.path.join(heard, os.path.basename(files[name])))
    count = max(1, len(order))
    summary = ("quality %d: mean SNR %.1f dB, segmental SNR %.1f dB, spectral distance %.2f dB; "
               "decoding %.0f us a clip (at most %d)" % (
                   QUALITY, totals["snr"] / count, totals["segment_snr"] / count,
                   totals["spectrum"] / count, sum(timings.values()) / max(1, len(timings)),
                   max(timings.values(), default=0)))
    lines.append(summary)
    with open(os.path.join(heard, "quality.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return faults, summary


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    rows = read_list(argv[1])
    names = [name for name, _ in rows]
    unknown = [name for name in NEED_FIRST if name not in names]
    if unknown:
        sys.exit("web-voice.py: no such clips in %s: %s" % (argv[1], " ".join(unknown)))
    order = NEED_FIRST + [name for name in names if name not in NEED_FIRST]
    files = dict(rows)
    out = bytearray()
    carried = None
    with tempfile.TemporaryDirectory() as work:
        for name in order:
            with open(files[name], "rb") as f:
                blob = f.read()
            header, channels, rate, samples, trailer = split_wave(blob, files[name])
            headers, audio = vorbis_of(samples, channels, rate, work)
            codec = b"" if headers == carried else headers
            carried = headers
            body = (struct.pack("<I", len(header)) + header + struct.pack("<I", len(trailer)) + trailer
                    + struct.pack("<I", len(codec)) + codec
                    + struct.pack("<II", zlib.crc32(codec), zlib.crc32(audio)) + audio)
            out += struct.pack("<B", len(name)) + name.encode("ascii") + struct.pack("<BI", KIND_VORBIS_WAVE, len(body))
            out += body
        packed = os.path.join(work, "voice.bin")
        with open(packed, "wb") as f:
            f.write(out)
        decoded = os.path.join(work, "decoded")
        os.mkdir(decoded)
        result = subprocess.run(["node", argv[3], packed, decoded], capture_output=True, text=True)
        timings = {}
        for line in result.stdout.splitlines():
            fields = line.split()
            if len(fields) == 2 and fields[1].isdigit():
                timings[fields[0]] = int(fields[1])
        if result.returncode != 0:
            sys.exit("web-voice.py: the clips did not decode:\n%s%s" % (result.stdout, result.stderr))
        heard = argv[4]
        shutil.rmtree(heard, ignore_errors=True)
        os.makedirs(heard)
        faults, summary = judge(order, files, decoded, heard, timings)
    if faults:
        sys.exit("web-voice.py: the clips decoded are not good enough (see %s):\n  %s"
                 % (os.path.join(heard, "quality.txt"), "\n  ".join(faults)))
    print("web-voice.py: %d clips, %d bytes; %s" % (len(order), len(out), summary))
    with open(argv[2], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
