#!/usr/bin/env python3
"""Serves the web site on 127.0.0.1 only.

  web-serve.py SITE-DIR PORT [--plain] [--log FILE] [--test-hooks DIR]

Files go out gzip-compressed where the browser accepts it, as a host would
send them. The headers of the site's _headers file are sent too, unless
--plain is given: then the server sends none of its own (no isolation, no
policy), as the simplest static host does, and the page must manage alone.
With --log, each answer's path and body size go to FILE (for the tests).
With --test-hooks, the files of DIR are served under /zentrovik-test/ and
the page loads zentrovik-test/hooks.js before its own scripts: the browser
tests' probes, which every engine then runs the same way, whatever its
driver can or cannot inject.
"""
import gzip
import http.server
import os
import sys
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


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    site = "."
    log_file = None
    rules = []
    cache = {}
    hooks = None
    HOOKS_PATH = "/zentrovik-test/"

    def do_GET(self):
        self.respond(send_body=True)

    def do_HEAD(self):
        self.respond(send_body=False)

    def respond(self, send_body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        root = self.site
        if self.hooks and path.startswith(self.HOOKS_PATH):
            root, path = self.hooks, path[len(self.HOOKS_PATH) - 1:]
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full) \
                or os.path.basename(full) == "_headers" or full.endswith(".gz"):
            self.send_error(404)
            return
        stat = os.stat(full)
        etag = '"%x-%x"' % (stat.st_mtime_ns, stat.st_size)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            self.note(path, 0)
            return
        with open(full, "rb") as f:
            body = f.read()
        injected = self.hooks is not None and full == os.path.join(self.site, "index.html")
        if injected:
            hook = b'<script src="zentrovik-test/hooks.js"></script>\n'
            at = body.index(b"<script")
            body = body[:at] + hook + body[at:]
        ext = os.path.splitext(full)[1]
        self.send_response(200)
        self.send_header("ETag", etag)
        kind = TYPES.get(ext) or self.guess(full)
        self.send_header("Content-Type", kind)
        self.send_header("Cache-Control", "no-cache")
        for pattern, headers in self.rules:
            if matches(pattern, path):
                for name, value in headers:
                    self.send_header(name, value)
        if ext in COMPRESSIBLE and "gzip" in self.headers.get("Accept-Encoding", ""):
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
            self.note(path, len(body), self.headers.get("If-None-Match"))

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
    if "--plain" not in sys.argv[3:]:
        Handler.rules = read_headers_file(os.path.join(Handler.site, "_headers"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
    print("Serving %s on http://127.0.0.1:%d/" % (Handler.site, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
