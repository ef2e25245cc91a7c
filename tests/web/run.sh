#!/usr/bin/env bash
# The browser tests of the web page, in each engine a family may have:
# Debian's Chromium and Firefox ESR, driven by puppeteer-core (pinned in
# package-lock.json; it never downloads a browser), and WebKitGTK's
# MiniBrowser, driven by WebKitWebDriver in a private X server.
#
#   bash tests/web/run.sh SITE-DIR
#
# ZENTROVIK_ENGINES picks the engines (default: "chromium firefox
# webkit"; engines.mjs tells how each is driven), and
# ZENTROVIK_WHOLE_LESSON=1 plays the whole lesson in each, not only in
# Chromium (browser.test.mjs tells why). Serves the site with the tests'
# probes and the headers a host would send, builds the empty SDL page that
# start-up is measured against, starts a private PulseAudio server for the
# browsers' sound, and runs the judging of a recorded lesson
# (speech.test.mjs, in Node), the speech file's damaged records and its
# clips as decoded (voice.test.mjs, in Node), the page's failures
# (offline-and-failures.test.mjs, in Chromium), a phone on mobile data
# (phone.test.mjs, bench/phone.mjs's figures with limits, in Chromium) and
# browser.test.mjs once per engine. Results and screenshots go to
# build-web/test-output/, a folder per engine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=$(cd "${1:?site folder}" && pwd)
build=$(dirname "$site")
out=$build/test-output
engines=${ZENTROVIK_ENGINES:-chromium firefox webkit}
rm -rf "$out"
mkdir -p "$out"

# npm comes with Node.js where Node.js is not Debian's own. WebKit plays
# its sound through GStreamer's PulseAudio sink.
bash "$root/tools/deps.sh" chromium firefox-esr webkit2gtk-driver gstreamer1.0-plugins-base \
  gstreamer1.0-plugins-good xvfb xauth pulseaudio pulseaudio-utils python3 gcc libpulse-dev
command -v npm >/dev/null 2>&1 || bash "$root/tools/deps.sh" npm
export NODE_PATH=/usr/share/nodejs
(cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# The yardstick for start-up: SDL on WebAssembly drawing one frame, built
# with the same compiler and library as the game.
baseline=$build/baseline
IFS=';' read -r _zlib _png sdl _codecs < <(bash "$root/tools/web-libs.sh")
mkdir -p "$baseline"
emcc -O2 -sENVIRONMENT=web -I"$sdl/include/SDL2" "$here/empty_page.c" "$sdl/lib/libSDL2.a" -o "$baseline/empty.js"
cp "$here/empty_page.html" "$baseline/index.html"

# The recorder of the sound server's sink, with when it plays each sample
# (heard.c): when a jar's answer is heard, in every engine.
heard=$build/heard
gcc -O2 -Wall -Wextra -Werror -o "$heard" "$here/heard.c" -lpulse
export ZENTROVIK_HEARD=$heard

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
answers() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; }

serve() {  # serve SITE PORT LOG [OPTIONS]
  python3 "$root/tools/web-serve.py" "$1" "$2" --log "$3" "${@:4}" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    answers "$2" && return 0
    sleep 0.1
  done
  echo "the server on port $2 did not start" >&2
  return 1
}

# A private sound server with one null sink, clocked as a sound card would
# be: the browsers that play only to a device (Firefox, WebKit) have one,
# what they play is taken from inside the page, and when a jar's answer is
# heard from the sink.
pulse=$out/pulse
mkdir -p "$pulse/home"
chmod 700 "$pulse"
export PULSE_SERVER=unix:$pulse/native
HOME=$pulse/home XDG_RUNTIME_DIR=$pulse XDG_CONFIG_HOME=$pulse/home \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading \
  --log-target=stderr --log-level=error \
  -L "module-native-protocol-unix socket=$pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=speakers" >"$out/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "the PulseAudio server did not start" >&2; exit 1; }

# WebKitGTK's browser needs an X server.
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display

export ZENTROVIK_SITE=$site ZENTROVIK_ROOT=$root ZENTROVIK_HOOKS=$here/hooks
port=$(free_port)
serve "$baseline" "$port" "$out/served-baseline.log"
baseline_url=http://127.0.0.1:$port/

failed=()
node --test "$here/speech.test.mjs" "$here/voice.test.mjs" || failed+=(node)
# The page's failures and its picture for an upright phone, made to happen
# where the driver can make them: Chromium.
case " $engines " in
  *" chromium "*)
    mkdir -p "$out/failures"
    echo "== web: failures, in chromium"
    ZENTROVIK_OUT=$out/failures node --test "$here/offline-and-failures.test.mjs" || failed+=(failures) ;;
esac
# The first and the repeat visit of a phone on mobile data, in Chromium.
case " $engines " in
  *" chromium "*)
    echo "== web: a phone on mobile data, in chromium"
    ZENTROVIK_OUT=$out/phone node --test "$here/phone.test.mjs" || failed+=(phone) ;;
esac
for engine in $engines; do
  echo "== web: $engine"
  mkdir -p "$out/$engine"
  # Each engine has a server of its own, whose log counts its first visit.
  port=$(free_port)
  serve "$site" "$port" "$out/$engine/served.log" --test-hooks "$here/hooks"
  started=$SECONDS
  ZENTROVIK_ENGINE=$engine ZENTROVIK_OUT=$out/$engine ZENTROVIK_URL=http://127.0.0.1:$port/ \
    ZENTROVIK_BASELINE_URL=$baseline_url \
    node --test --test-concurrency=1 "$here/browser.test.mjs" || failed+=("$engine")
  echo "== web: $engine took $((SECONDS - started)) s"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "the browser tests failed: ${failed[*]}" >&2
  exit 1
fi
