#!/usr/bin/env bash
# The browser tests of the web page, in Debian's Chromium driven by
# puppeteer-core (pinned in package-lock.json; it never downloads a browser).
#
#   bash tests/web/run.sh SITE-DIR
#
# Serves the site twice on 127.0.0.1, once with the headers a host would
# send and once with none, builds the empty SDL page that start-up is
# measured against, and runs speaker.test.mjs (the sound worklet alone, in
# Node) and browser.test.mjs. Results and screenshots go
# to build-web/test-output/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=$(cd "${1:?site folder}" && pwd)
out=$root/build-web/test-output
rm -rf "$out"
mkdir -p "$out"

# npm comes with Node.js where Node.js is not Debian's own.
bash "$root/tools/deps.sh" chromium python3
command -v npm >/dev/null 2>&1 || bash "$root/tools/deps.sh" npm
export NODE_PATH=/usr/share/nodejs
(cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# The yardstick for start-up: SDL on WebAssembly drawing one frame, built
# with the same compiler, library and threads as the game.
baseline=$root/build-web/baseline
IFS=';' read -r _zlib _png sdl < <(bash "$root/tools/web-libs.sh")
mkdir -p "$baseline"
emcc -O2 -pthread -I"$sdl/include/SDL2" "$here/empty_page.c" "$sdl/lib/libSDL2.a" \
  -sENVIRONMENT=web,worker -o "$baseline/empty.js"
cp "$here/empty_page.html" "$baseline/index.html"
printf '/*\n  Cross-Origin-Opener-Policy: same-origin\n  Cross-Origin-Embedder-Policy: require-corp\n' >"$baseline/_headers"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

serve() {  # serve SITE PORT LOG [--plain]
  python3 "$root/tools/web-serve.py" "$1" "$2" --log "$3" "${@:4}" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $2), 1)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the server on port $2 did not start" >&2
  return 1
}

headers_port=$(free_port)
serve "$site" "$headers_port" "$out/served-headers.log"
baseline_port=$(free_port)
serve "$baseline" "$baseline_port" "$out/served-baseline.log"
plain_port=$(free_port)
# The plain server is stopped by the offline test; it gets its own start.
export ZENTROVIK_SERVE="python3 $root/tools/web-serve.py $site"

export ZENTROVIK_SITE=$site ZENTROVIK_OUT=$out ZENTROVIK_ROOT=$root
export ZENTROVIK_HEADERS_URL=http://127.0.0.1:$headers_port/
export ZENTROVIK_BASELINE_URL=http://127.0.0.1:$baseline_port/
export ZENTROVIK_PLAIN_PORT=$plain_port
node --test --test-concurrency=1 "$here/speaker.test.mjs" "$here/browser.test.mjs"
