#!/usr/bin/env bash
# Builds zlib, libpng, SDL2 and libFLAC's decoder for WebAssembly from Debian's own source
# packages and prints the folders they are installed in.
#
#   bash tools/web-libs.sh          for the game with threads
#   bash tools/web-libs.sh single   for the game without threads
#
# Each library is built once per source version, compiler version and
# recipe, under $ZENTROVIK_CACHE/emscripten (default ~/.cache/zentrovik), so
# a second build costs nothing. The threaded game's libraries are compiled
# with -pthread: its threads share the WebAssembly memory, and the linker
# refuses objects built without atomics. The single-threaded game, for
# browsers that give a page no shared memory, gets a second set built
# without, where the linker refuses the atomics. Needs emcc (Debian's
# emscripten package).
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${ZENTROVIK_CACHE:-$HOME/.cache/zentrovik}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EMCC_SKIP_SANITY_CHECK=1
emcc_version=$(emcc -dumpversion)
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
variant=${1:-threads}
case "$variant" in
  threads) flags="-O2 -pthread" suffix="" sdl_threads=ON ;;
  single) flags="-O2" suffix="-single" sdl_threads=OFF ;;
  *) echo "usage: bash tools/web-libs.sh [threads|single]" >&2; exit 2 ;;
esac

log() { echo "web-libs: $*" >&2; }

# A library's folder under the cache; the recipe is written beside it and a
# changed recipe builds it again.
prefix_for() {
  echo "$cache/emscripten/emcc-$emcc_version/$1$suffix"
}
is_built() {
  [ -f "$1/.built" ] && [ "$(cat "$1/.built")" = "$2" ]
}

zlib_src=$(bash tools/debian-source.sh zlib)
png_src=$(bash tools/debian-source.sh libpng1.6)
sdl_src=$(bash tools/debian-source.sh libsdl2)
flac_src=$(bash tools/debian-source.sh flac)

# zlib and libpng: their C files compiled straight into static archives,
# without their build systems' test programs and shared libraries.
zlib_prefix=$(prefix_for "$(basename "$zlib_src")")
zlib_recipe="zlib $flags"
if ! is_built "$zlib_prefix" "$zlib_recipe"; then
  log "building zlib from $zlib_src"
  rm -rf "$zlib_prefix" && mkdir -p "$zlib_prefix/lib" "$zlib_prefix/include" "$zlib_prefix/obj"
  # The source package carries the header's template only.
  cp "$zlib_src/zconf.h.in" "$zlib_prefix/include/zconf.h"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    echo "$zlib_src/$c.c"
  done | xargs -P "$jobs" -I{} sh -c 'emcc '"$flags"' -DHAVE_UNISTD_H -I"$2/include" -c "$1" -o "$2/obj/$(basename "$1" .c).o"' _ {} "$zlib_prefix"
  emar rcs "$zlib_prefix/lib/libz.a" "$zlib_prefix"/obj/*.o
  cp "$zlib_src/zlib.h" "$zlib_prefix/include/"
  rm -rf "$zlib_prefix/obj"
  echo "$zlib_recipe" >"$zlib_prefix/.built"
fi

png_prefix=$(prefix_for "$(basename "$png_src")")
png_recipe="png $flags $(basename "$zlib_src")"
if ! is_built "$png_prefix" "$png_recipe"; then
  log "building libpng from $png_src"
  rm -rf "$png_prefix" && mkdir -p "$png_prefix/lib" "$png_prefix/include" "$png_prefix/obj"
  cp "$png_src/scripts/pnglibconf.h.prebuilt" "$png_prefix/include/pnglibconf.h"
  cp "$png_src/png.h" "$png_src/pngconf.h" "$png_prefix/include/"
  for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans \
    pngwio pngwrite pngwtran pngwutil; do
    echo "$png_src/$c.c"
  done | xargs -P "$jobs" -I{} sh -c 'emcc '"$flags"' -I"$2/include" -I"$3/include" -c "$1" -o "$2/obj/$(basename "$1" .c).o"' _ {} "$png_prefix" "$zlib_prefix"
  emar rcs "$png_prefix/lib/libpng16.a" "$png_prefix"/obj/*.o
  rm -rf "$png_prefix/obj"
  echo "$png_recipe" >"$png_prefix/.built"
fi

# SDL with only what the game uses: video (the canvas), events, timers,
# threads (in the threaded game) and the shell, and of its audio the reading and converting of
# WAVE clips. The page plays the sound itself (platform/web/AudioOutput.cpp),
# so SDL's own Web Audio output, filled on the page's main thread, is never
# opened.
sdl_prefix=$(prefix_for "$(basename "$sdl_src")")
sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_ATOMIC=ON "-DSDL_THREADS=$sdl_threads" "-DSDL_PTHREADS=$sdl_threads" -DSDL_AUDIO=ON -DSDL_VIDEO=ON -DSDL_EVENTS=ON
  -DSDL_TIMERS=ON -DSDL_FILE=ON -DSDL_MISC=ON -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_FILESYSTEM=OFF
  -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DISKAUDIO=OFF
  -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF)
sdl_recipe="sdl $flags ${sdl_options[*]}"
if ! is_built "$sdl_prefix" "$sdl_recipe"; then
  log "building SDL2 from $sdl_src (a few minutes on two cores)"
  work="$cache/emscripten/scratch/$(basename "$sdl_src")$suffix"
  rm -rf "$work" "$sdl_prefix"
  mkdir -p "$work"
  # Its configure step links a small program for each of some hundred
  # checks; they are linked without optimisation, which is most of their cost.
  emcmake cmake -S "$sdl_src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=${flags#-O2}" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" "${sdl_options[@]}" >"$work/configure.log"
  cmake --build "$work/build" -j"$jobs" >"$work/build.log"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
  echo "$sdl_recipe" >"$sdl_prefix/.built"
fi

# libFLAC, for the page's speech, which comes FLAC-compressed (the clips'
# samples exactly, at half the bytes): its C files compiled straight into a
# static archive, without Ogg, the processors' own instructions or the
# encoder. The page decodes only, so the encoder's files are left out.
flac_prefix=$(prefix_for "$(basename "$flac_src")")
flac_recipe="flac $flags -Os decoder"
if ! is_built "$flac_prefix" "$flac_recipe"; then
  log "building libFLAC from $flac_src"
  rm -rf "$flac_prefix" && mkdir -p "$flac_prefix/lib" "$flac_prefix/include" "$flac_prefix/obj"
  cat >"$flac_prefix/obj/config.h" <<'CONFIG'
#define FLAC__HAS_OGG 0
#define FLAC__HAS_X86INTRIN 0
#define FLAC__HAS_NEONINTRIN 0
#define FLAC__HAS_A64NEONINTRIN 0
#define HAVE_LROUND 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_UNISTD_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_SYS_STAT_H 1
#define PACKAGE_VERSION "1.4.2"
CONFIG
  for c in bitmath bitreader cpu crc fixed float format lpc md5 memory stream_decoder; do
    echo "$flac_src/src/libFLAC/$c.c"
  done | xargs -P "$jobs" -I{} sh -c 'emcc '"${flags/-O2/-Os}"' -DHAVE_CONFIG_H -DFLAC__NO_DLL -DNDEBUG -I"$2/obj" -I"$3/include" -I"$3/src/libFLAC/include" -c "$1" -o "$2/obj/$(basename "$1" .c).o"' _ {} "$flac_prefix" "$flac_src"
  emar rcs "$flac_prefix/lib/libFLAC.a" "$flac_prefix"/obj/*.o
  cp -r "$flac_src/include/FLAC" "$flac_prefix/include/"
  rm -rf "$flac_prefix/obj"
  echo "$flac_recipe" >"$flac_prefix/.built"
fi

printf '%s;%s;%s;%s\n' "$zlib_prefix" "$png_prefix" "$sdl_prefix" "$flac_prefix"
