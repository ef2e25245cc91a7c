#!/usr/bin/env python3
"""Writes the site's service worker from its template.

  web-sw.py SITE-DIR TEMPLATE

The worker keeps every file of SITE-DIR but the headers file and the
compressed copies; its cache is named after their contents, so a new build
replaces the old cache on the next visit, and it holds each file's SHA-256,
so that it keeps only this version's bytes. The page itself ("./", which
is index.html) is listed without one, as a host may add to it.
"""
import hashlib
import json
import os
import sys


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    site, template = argv[1], argv[2]
    files = sorted(os.path.relpath(os.path.join(d, f), site)
                   for d, _, names in os.walk(site) for f in names
                   if f not in ("_headers", "sw.js") and not f.endswith(".gz"))
    digest = hashlib.sha256()
    entries = [["./", None]]
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        digest.update(name.encode() + b"\0" + data)
        if name != "index.html":
            entries.append([name, hashlib.sha256(data).hexdigest()[:32]])
    with open(template, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(entries))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
