#!/usr/bin/env python3
"""Serves the web site on 127.0.0.1 only.

  web-serve.py SITE-DIR PORT [--plain] [--gzip EXTS] [--link RTT-MS:KBITS]
               [--no-validators] [--hold FILE:MS] [--missing FILE] [--log FILE]
               [--test-hooks DIR [--hooks-after-inline]]

Files go out gzip-compressed where the browser accepts it, as a host would
send them. The headers of the site's _headers file are sent too, unless
--plain is given: then the server sends none of its own (no policy), as
the simplest static host does, and the page must manage alone.
--gzip names the endings compressed (".js,.wasm"; default: every text file,
the program and the speech). --link models a slow network here, for every
requester alike, service workers included: each answer starts one round
trip (RTT-MS) after its request, and all answers share KBITS kilobits per
second, taken in turns a few kilobytes at a time.
--hold holds the answer for FILE (a path, as /zentrovik.wasm) back MS
milliseconds (for the tests: a program that is slow to come); --missing
answers 404 for FILE (a speech file that never comes), and logs each ask.
--no-validators sends neither an ETag nor any caching header, as some
hosts do: the browser then cannot revalidate a file, only fetch it whole.
With --log, each answer's path and body size go to FILE (for the tests).
With --test-hooks, the files of DIR are served under /zentrovik-test/ and
the page loads zentrovik-test/hooks.js before its own scripts: the browser
tests' probes, which every engine then runs the same way, whatever its
driver can or cannot inject. With --hooks-after-inline they come after the
page's inline script instead of before it, still before the scripts it
loads: the probes are one more round trip, which would otherwise hold up
the request that script makes for the program (for timing a slow link;
a policy violation of the inline script itself goes unseen then).
"""
import gzip
import http.server
import os
import sys
import threading
import time
import urllib.parse

COMPRESSIBLE = {".html", ".js", ".wasm", ".bin", ".css", ".svg", ".webmanifest", ".json"}
TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".js": "text/javascript", ".svg": "image/svg+xml"}


def read_headers_file(path):
    """The _headers format: a path pattern, then indented 'Name: value' lines."""
    rules = []
    if not os.path.exists(path):
        return rules
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if not line[0].isspace():
                rules.append((line.strip(), []))
            elif rules and ":" in line:
                name, value = line.strip().split(":", 1)
                rules[-1][1].append((name.strip(), value.strip()))
    return rules


def matches(pattern, path):
    if pattern == "/*":
        return True
    if pattern.startswith("/*."):
        return path.endswith(pattern[2:])
    return pattern == path


class Link:
    """A network link shared by every answer: a round trip before each
    answer begins, then its bytes at the link's rate, in turn with the
    other answers' bytes."""
    CHUNK = 4096

    def __init__(self, rtt_ms, kbits):
        self.rtt = rtt_ms / 1000.0
        self.bytes_per_second = kbits * 1000.0 / 8
        self.lock = threading.Lock()
        self.free_at = 0.0

    def wait_round_trip(self, asked_at):
        delay = asked_at + self.rtt - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    def send(self, out, data):
        for at in range(0, len(data), self.CHUNK):
            chunk = data[at:at + self.CHUNK]
            with self.lock:
                start = max(time.monotonic(), self.free_at)
                self.free_at = start + len(chunk) / self.bytes_per_second
                done = self.free_at
            delay = done - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            out.write(chunk)


class LinkWriter:
    """The answer's stream, through the link."""

    def __init__(self, link, out):
        self.link = link
        self.out = out

    def write(self, data):
        self.link.send(self.out, bytes(data))

    def __getattr__(self, name):
        return getattr(self.out, name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = "."
    log_file = None
    rules = []
    cache = {}
    hooks = None
    hooks_after_inline = False
    link = None
    compressible = COMPRESSIBLE
    validators = True
    held = {}
    missing = set()
    HOOKS_PATH = "/zentrovik-test/"

    def parse_request(self):
        ok = super().parse_request()
        # The answer leaves one round trip after its request came in.
        if self.link is not None:
            self.link.wait_round_trip(time.monotonic())
            if not isinstance(self.wfile, LinkWriter):
                self.wfile = LinkWriter(self.link, self.wfile)
        return ok

    def do_GET(self):
        self.respond(send_body=True)

    def do_HEAD(self):
        self.respond(send_body=False)

    def respond(self, send_body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        root = self.site
        asked = path
        if self.hooks and path.startswith(self.HOOKS_PATH):
            root, path = self.hooks, path[len(self.HOOKS_PATH) - 1:]
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full) \
                or os.path.basename(full) == "_headers" or full.endswith(".gz"):
            self.send_error(404)
            return
        if asked in self.missing:
            self.send_error(404)
            self.note(asked, 0, "missing")
            return
        if asked in self.held:
            time.sleep(self.held[asked] / 1000.0)
        stat = os.stat(full)
        etag = '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)
        if self.validators and self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            self.note(asked, 0)
            return
        with open(full, "rb") as f:
            body = f.read()
        injected = self.hooks is not None and full == os.path.join(self.site, "index.html")
        if injected:
            hook = b'<script src="zentrovik-test/hooks.js"></script>\n'
            at = body.index(b"<script src=" if self.hooks_after_inline else b"<script")
            body = body[:at] + hook + body[at:]
        ext = os.path.splitext(full)[1]
        self.send_response(200)
        if self.validators:
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
        kind = TYPES.get(ext) or self.guess(full)
        self.send_header("Content-Type", kind)
        for pattern, headers in self.rules:
            if matches(pattern, path):
                for name, value in headers:
                    self.send_header(name, value)
        if ext in self.compressible and "gzip" in self.headers.get("Accept-Encoding", ""):
            key = (full, stat.st_mtime_ns)
            if key not in self.cache:
                packed = full + ".gz"
                if not injected and os.path.isfile(packed) and os.path.getmtime(packed) >= stat.st_mtime:
                    with open(packed, "rb") as f:
                        self.cache[key] = f.read()
                else:
                    self.cache[key] = gzip.compress(body, 9)
            body = self.cache[key]
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)
            self.note(asked, len(body), self.headers.get("If-None-Match"))

    def note(self, path, size, tag=None):
        if self.log_file:
            with open(self.log_file, "a", encoding="utf-8") as f:
                f.write("%s %d%s\n" % (path, size, " after " + tag if tag else ""))

    @staticmethod
    def guess(path):
        import mimetypes
        return mimetypes.guess_type(path)[0] or "application/octet-stream"

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    Handler.site = os.path.realpath(sys.argv[1])
    if "--log" in sys.argv[3:]:
        Handler.log_file = sys.argv[sys.argv.index("--log") + 1]
    if "--test-hooks" in sys.argv[3:]:
        Handler.hooks = os.path.realpath(sys.argv[sys.argv.index("--test-hooks") + 1])
        Handler.hooks_after_inline = "--hooks-after-inline" in sys.argv[3:]
    if "--gzip" in sys.argv[3:]:
        Handler.compressible = set(sys.argv[sys.argv.index("--gzip") + 1].split(","))
    if "--link" in sys.argv[3:]:
        rtt, kbits = sys.argv[sys.argv.index("--link") + 1].split(":")
        Handler.link = Link(float(rtt), float(kbits))
    Handler.validators = "--no-validators" not in sys.argv[3:]
    for at, arg in enumerate(sys.argv[3:-1], 3):
        if arg == "--hold":
            held, ms = sys.argv[at + 1].rsplit(":", 1)
            Handler.held[held] = float(ms)
        if arg == "--missing":
            Handler.missing.add(sys.argv[at + 1])
    if "--plain" not in sys.argv[3:]:
        Handler.rules = read_headers_file(os.path.join(Handler.site, "_headers"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
    print("Serving %s on http://127.0.0.1:%d/" % (Handler.site, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
