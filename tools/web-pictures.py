#!/usr/bin/env python3
"""Packs the pictures the web page's program leaves out into pictures.bin.

  web-pictures.py RESOURCE-LIST LATE-LIST PICTURES-DIR OUT-FILE

LATE-LIST (platform/web/late-pictures.list) names them, one a line, in the
order they are to come; the program keeps zeroed room for each and the
page hands them over as they arrive (see platform/web/LatePictures.cpp).
Each is taken from PICTURES-DIR where it has the file (tools/web.sh
recompresses them there), else from the list's own, as the build does, so
that each record fills its room exactly. A name with a file after it
comes on its own: its PNG file is written under that name beside OUT-FILE,
and is not in OUT-FILE.

A record, numbers little-endian, as the speech file's:
  u8 name length, the resource's name (ASCII)
  u8 kind: 2 = a picture, its PNG file as it is
  u32 length of what follows, the PNG file.
"""
import os
import struct
import sys

KIND_PICTURE = 2
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_list(path):
    """The RCDATA rows of a resource list: {NAME: file}."""
    rows = {}
    base = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 3 and not fields[0].startswith("#") and fields[1].upper() == "RCDATA":
                rows[fields[0].upper()] = os.path.join(base, fields[2])
    return rows


def read_late(path):
    """[(NAME, the file it comes as on its own, or None)], in the list's order."""
    late = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if fields and not line.startswith("#"):
                own = fields[1] if len(fields) > 1 else None
                if own is not None and (os.path.basename(own) != own or not own.endswith(".png")):
                    sys.exit("web-pictures.py: %s: %s is not a picture's file name" % (path, own))
                late.append((fields[0].upper(), own))
    return late


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    rows = read_list(argv[1])
    late_files = read_late(argv[2])
    late = [name for name, _ in late_files]
    own_files = dict(late_files)
    unknown = [name for name in late if name not in rows]
    if unknown:
        sys.exit("web-pictures.py: no such pictures in %s: %s" % (argv[1], " ".join(unknown)))
    twice = sorted({name for name in late if late.count(name) > 1})
    if twice:
        sys.exit("web-pictures.py: named twice in %s: %s" % (argv[2], " ".join(twice)))
    out = bytearray()
    for name in late:
        path = rows[name]
        packed = os.path.join(argv[3], os.path.basename(path))
        with open(packed if os.path.exists(packed) else path, "rb") as f:
            png = f.read()
        if not png.startswith(PNG_SIGNATURE):
            sys.exit("web-pictures.py: %s is not a PNG" % path)
        if own_files[name] is not None:
            with open(os.path.join(os.path.dirname(os.path.abspath(argv[4])), own_files[name]), "wb") as f:
                f.write(png)
            continue
        out += struct.pack("<B", len(name)) + name.encode("ascii") + struct.pack("<BI", KIND_PICTURE, len(png))
        out += png
    with open(argv[4], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
