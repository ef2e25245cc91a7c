#!/usr/bin/env bash
# When a clip a page starts is heard, in each engine, by a private
# PulseAudio server's clock (bench/audio-start.mjs tells what it prints).
#
#   bash bench/audio-start.sh [ENGINE...] [-- WAY...]    # default: all three
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bash "$root/tools/deps.sh" chromium firefox-esr webkit2gtk-driver gstreamer1.0-plugins-good xvfb xauth \
  pulseaudio pulseaudio-utils python3 gcc libpulse-dev
command -v npm >/dev/null 2>&1 || bash "$root/tools/deps.sh" npm
export NODE_PATH=/usr/share/nodejs
(cd "$root/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
gcc -O2 -Wall -Wextra -o "$work/heard" "$root/tests/web/heard.c" -lpulse

mkdir -p "$work/pulse/home"
chmod 700 "$work/pulse"
export PULSE_SERVER=unix:$work/pulse/native
HOME=$work/pulse/home XDG_RUNTIME_DIR=$work/pulse XDG_CONFIG_HOME=$work/pulse/home \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading \
  --log-target=stderr --log-level=error \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=speakers" 2>"$work/pulse.log" &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
pids+=($!)
export DISPLAY=$display
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$here/audio-start" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done
engines=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do engines+=("$1"); shift; done
[ ${#engines[@]} -gt 0 ] || engines=(chromium firefox webkit)
node "$here/audio-start.mjs" "http://127.0.0.1:$port/" "$work/heard" "${engines[@]}" "$@"
