#!/usr/bin/env python3
"""What a web build's program is made of, in bytes.

  wasm-parts.py PROGRAM.wasm SYMBOLS RESOURCE-LIST [--pictures DIR] [--late LIST] [PART=ARCHIVE.a ...]

SYMBOLS is the linker's symbol map (emcc --emit-symbol-map, which
cmake/Web.cmake asks for): "index:name" per function. Each function's code
is counted to the part whose archive defines its name (emnm), to the game
where it is in one of the game's namespaces, and to the C and C++ runtime
otherwise; the data to the pictures built in (the list's rows other than
WAVE, whose room is zeroed and not in the file; those of DIR where it has
them, as tools/web.sh recompresses them; not those LIST names, as
platform/web/late-pictures.list, which come after the program) and the
rest. Prints a row per part: bytes, and bytes once gzipped alone (roughly
its share of the gzipped program).
"""
import gzip
import os
import subprocess
import sys

def leb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def sections(data):
    at = 8
    while at < len(data):
        kind = data[at]
        size, body = leb(data, at + 1)
        yield kind, data[body:body + size]
        at = body + size


def defined_in(archive):
    """The names of the functions an archive defines."""
    listing = subprocess.run(["emnm", archive], check=True, capture_output=True, text=True).stdout
    return {fields[2] for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "Tt"}


def part_of(name, libraries):
    for part, names in libraries:
        if name in names:
            return part
    if "platform::" in name or "zentrovik::" in name or name.startswith("Zentrovik"):
        return "game"
    return "runtime"


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    rest = argv[4:]
    pictures_dir = None
    late = set()
    while rest[:1] in (["--pictures"], ["--late"]):
        if rest[0] == "--pictures":
            pictures_dir = rest[1]
        else:
            with open(rest[1], encoding="utf-8") as f:
                late = {line.split()[0].upper() for line in f if line.strip() and not line.startswith("#")}
        rest = rest[2:]
    libraries = [(part, defined_in(archive)) for part, _, archive in (a.partition("=") for a in rest)]
    with open(argv[1], "rb") as f:
        data = f.read()
    names = {}
    with open(argv[2], encoding="utf-8", errors="replace") as f:
        for line in f:
            index, _, name = line.rstrip("\n").partition(":")
            if index.isdigit():
                names[int(index)] = name
    imported = 0
    parts = {}
    bodies = {}
    data_bytes = 0
    other = 0
    for kind, body in sections(data):
        if kind == 2:  # imports: functions among them take the first indices
            count, at = leb(body, 0)
            for _ in range(count):
                for _ in range(2):
                    length, at = leb(body, at)
                    at += length
                what = body[at]
                at += 1
                if what == 0:
                    _, at = leb(body, at)
                    imported += 1
                elif what == 1:
                    at += 1
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif what == 2:
                    flags, at = leb(body, at)
                    _, at = leb(body, at)
                    if flags & 1:
                        _, at = leb(body, at)
                elif what == 3:
                    at += 2
        elif kind == 10:
            count, at = leb(body, 0)
            for i in range(count):
                size, start = leb(body, at)
                name = names.get(imported + i, "")
                part = part_of(name, libraries)
                parts[part] = parts.get(part, 0) + (start - at) + size
                bodies.setdefault(part, []).append(body[start:start + size])
                at = start + size
        elif kind == 11:
            data_bytes += len(body)
            bodies.setdefault("data", []).append(body)
        else:
            other += len(body)
    pictures = 0
    base = os.path.dirname(argv[3])
    with open(argv[3], encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if (len(fields) >= 3 and not line.startswith("#") and fields[1].upper() != "WAVE"
                    and fields[0].upper() not in late):
                path = os.path.join(base, fields[2])
                if pictures_dir and os.path.exists(os.path.join(pictures_dir, os.path.basename(path))):
                    path = os.path.join(pictures_dir, os.path.basename(path))
                pictures += os.path.getsize(path)
    rows = sorted(parts.items(), key=lambda item: -item[1])
    rows += [("pictures (data)", pictures), ("other data", data_bytes - pictures), ("other sections", other)]
    total = len(data)
    print("%-18s %10s %10s" % ("part", "bytes", "gzip alone"))
    for name, size in rows:
        packed = ""
        if name in bodies:
            packed = len(gzip.compress(b"".join(bodies[name]), 9))
        print("%-18s %10d %10s" % (name, size, packed))
    print("%-18s %10d %10d" % ("program", total, len(gzip.compress(data, 9))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
