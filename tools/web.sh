#!/usr/bin/env bash
# The game as a web page.
#
#   bash tools/web.sh               builds the site into build-web/site/
#   bash tools/web.sh --serve PORT  builds it and serves it on 127.0.0.1:PORT
#   bash tools/web.sh --test        builds it and runs the browser tests
#
# Installs the Debian packages it needs (emscripten, oggenc, and for the
# tests chromium, and npm where Node.js lacks it), builds zlib, libpng,
# SDL2, libogg and libvorbis for WebAssembly from Debian's source packages
# (cached outside the clone, see web-libs.sh), then
# the game from the same sources as the desktop build, and puts the page,
# its service worker, manifest, icons and headers file beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=build
port=
case "${1:-}" in
  "") ;;
  --serve) mode=serve; port=${2:?--serve needs a port} ;;
  --test) mode=test ;;
  *) echo "usage: bash tools/web.sh [--serve PORT | --test]" >&2; exit 2 ;;
esac

packages=(emscripten cmake make python3 librsvg2-bin fonts-dejavu-core vorbis-tools zopfli)
[ "$mode" = test ] && packages+=(chromium)
bash tools/deps.sh "${packages[@]}"
export NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

libs=$(bash tools/web-libs.sh)
# ZENTROVIK_WEB_BUILD puts the build elsewhere, so that two builds of one clone can live side by side.
build=${ZENTROVIK_WEB_BUILD:-$root/build-web}
site=$build/site

# The pictures built into the program, recompressed for the page (the same
# pixels in about a third fewer bytes); each once, kept by its contents
# under the cache, as it takes a while.
echo "== web: the pictures"
pictures=$build/pictures
packed=${ZENTROVIK_CACHE:-$HOME/.cache/zentrovik}/zopflipng
mkdir -p "$pictures" "$packed"
for png in assets/png/*.png; do
  echo "$png"
done | xargs -P "$jobs" -I{} sh -c '
  kept="$2/$(sha256sum "$1" | cut -c1-32).png"
  if [ ! -f "$kept" ]; then
    zopflipng -y --iterations=5 --filters=0me "$1" "$kept.part" >/dev/null && mv "$kept.part" "$kept"
  fi
  if [ "$(stat -c %s "$kept")" -lt "$(stat -c %s "$1")" ]; then cp "$kept" "$3/$(basename "$1")"; else cp "$1" "$3/"; fi
' _ {} "$packed" "$pictures"

# The game, one program for every browser.
echo "== web: the game"
emcmake cmake -S . -B "$build/game" -DCMAKE_BUILD_TYPE=Release -DZENTROVIK_TESTS=OFF \
  -DZENTROVIK_WERROR=ON "-DZENTROVIK_WEB_LIBS=$libs" "-DZENTROVIK_WEB_PICTURES=$pictures" >/dev/null
cmake --build "$build/game" -j"$jobs"

echo "== web: the site"
rm -rf "$site"
mkdir -p "$site/icons"
cp "$build/game/zentrovik.js" "$build/game/zentrovik.wasm" "$site/"
# The speech file: the clips, Vorbis-coded, in the order a first lesson
# needs them. They are decoded again by the program's own code
# (under Node.js), judged against the WAVE files, and kept as the page will
# play them in test-data/wav/, where the browser tests look for them.
python3 tools/web-voice.py assets/resources.list "$site/voice.bin" \
  "$build/game/zentrovik_voice_decode.js" "$build/test-data/wav"
# And the pictures the menu does not show, in the order a lesson needs them.
python3 tools/web-pictures.py assets/resources.list platform/web/late-pictures.list "$pictures" "$site/pictures.bin"
pages=platform/web/site
# The page's scripts, one per concern (sw.js is filled in below). Those
# that start the game go out as one file, page.js, in this order, so that
# a phone asks for fewer files before it can ask for the game; failure.js
# stays apart, in older JavaScript, for browsers that cannot read the rest.
cp "$pages/failure.js" "$site/"
cat "$pages/screen.js" "$pages/sound.js" "$pages/download.js" "$pages/loader.js" \
  >"$site/page.js"
cp "$pages/zentrovik.css" "$pages/manifest.webmanifest" "$site/"
# The page's one script of its own, which asks for the program early, is
# let run by its hash, in the policy of the page and of the headers file.
preload_hash=$(python3 -c '
import base64, hashlib, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
script = re.search(r"<script>(.*?)</script>", page, re.S).group(1)
print("sha256-" + base64.b64encode(hashlib.sha256(script.encode()).digest()).decode())' "$pages/index.html")
sed -e "s|@PRELOAD_HASH@|$preload_hash|" "$pages/_headers" >"$site/_headers"
cp "$pictures/splash.png" "$site/splash.png"
cp assets/art/web/turn-phone.svg "$site/turn-phone.svg"
cp assets/png/mainicon.png "$site/icons/icon-32.png"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" assets/art/mainicon.svg -o "$site/icons/icon-$size.png"
done
# The page's audio runs at the rate of the program's sound channel.
channel_rate=$(node "$build/game/zentrovik_voice_decode.js" --channel-rate)
sed -e "s/@WASM_BYTES@/$(stat -c %s "$site/zentrovik.wasm")/" -e "s|@PRELOAD_HASH@|$preload_hash|" \
  -e "s/@CHANNEL_RATE@/$channel_rate/" "$pages/index.html" >"$site/index.html"
# The service worker keeps every file, each checked by its SHA-256; its
# cache is named after their contents, so a new build replaces the old
# cache on the next visit.
python3 tools/web-sw.py "$site" "$pages/sw.js"
# Compressed once here, as hosts serve them (gzip_static and the like),
# rather than on every request; by zopfli, whose gzip streams any browser
# reads and are some 4 % smaller than gzip -9's (15 KB of the program).
for file in "$site"/*.html "$site"/*.js "$site"/*.wasm "$site"/*.bin "$site"/*.css "$site"/*.svg "$site"/*.webmanifest; do
  echo "$file"
done | xargs -P "$jobs" -I{} zopfli --gzip {}
echo "The site is in $site ($(du -sh --exclude='*.gz' "$site" | cut -f1), $(cat "$site"/*.gz | wc -c) bytes compressed)"

case "$mode" in
  serve) exec python3 tools/web-serve.py "$site" "$port" ;;
  test) exec bash tests/web/run.sh "$site" ;;
esac
