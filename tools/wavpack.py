#!/usr/bin/env python3
"""Repack a 16-bit PCM WAV file into the exact layout the game ships.

Layout written:
    RIFF <size> WAVE
    "fmt " chunk, 16 bytes, format tag 1 (PCM), 16 bits per sample
    "data" chunk with the samples of the input, unchanged
    "LIST" chunk of type "INFO", 68 bytes in all (8-byte header and
           60 bytes of payload), holding one "ISFT" entry that names the tool

Nothing else is copied from the input: whatever chunks sox or another tool
wrote besides "fmt " and "data" are dropped.  The output depends only on the
input samples, so running the voice build twice gives identical files.

Usage: wavpack.py IN.wav OUT.wav
"""

import struct
import sys

TOOL_NAME = b"Zentrovik make-voice: RHVoice, SoX"
LIST_CHUNK_SIZE = 68  # bytes, header included
WAVE_FORMAT_PCM = 1
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


def read_pcm16(path):
    """Return (channels, rate, data bytes) of a 16-bit PCM WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    if len(blob) < 12 or blob[0:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    fmt = None
    data = None
    pos = 12
    while pos + 8 <= len(blob):
        cid = blob[pos:pos + 4]
        size = struct.unpack_from("<I", blob, pos + 4)[0]
        body = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f"{path}: missing fmt or data chunk")
    tag, channels, rate, _, block_align, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == WAVE_FORMAT_EXTENSIBLE and len(fmt) >= 26:
        tag = struct.unpack_from("<H", fmt, 24)[0]  # first field of the subformat GUID
    if tag != WAVE_FORMAT_PCM or bits != 16 or block_align != 2 * channels:
        raise ValueError(f"{path}: not 16-bit PCM (tag {tag}, {bits} bits)")
    data = data[:len(data) - len(data) % block_align]
    return channels, rate, data


def info_chunk():
    """The 68-byte LIST/INFO chunk naming the tool, padded with zero bytes."""
    payload_size = LIST_CHUNK_SIZE - 8
    text_size = payload_size - 4 - 8  # "INFO", then the ISFT header
    if len(TOOL_NAME) >= text_size:
        raise ValueError("tool name too long for the INFO chunk")
    text = TOOL_NAME.ljust(text_size, b"\0")
    payload = b"INFO" + b"ISFT" + struct.pack("<I", text_size) + text
    chunk = b"LIST" + struct.pack("<I", len(payload)) + payload
    assert len(chunk) == LIST_CHUNK_SIZE
    return chunk


def build(channels, rate, data):
    block_align = 2 * channels
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_PCM, channels, rate,
                      rate * block_align, block_align, 16)
    body = (b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data
            + info_chunk())
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: wavpack.py IN.wav OUT.wav\n")
        return 2
    channels, rate, data = read_pcm16(argv[1])
    with open(argv[2], "wb") as f:
        f.write(build(channels, rate, data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
