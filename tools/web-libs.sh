#!/usr/bin/env bash
# Builds zlib, libpng, SDL2, libogg and libvorbis's decoder for WebAssembly from Debian's own source
# packages and prints the folders they are installed in.
#
#   bash tools/web-libs.sh
#
# Each library is built once per source version, compiler version and
# recipe, under $ZENTROVIK_CACHE/emscripten (default ~/.cache/zentrovik), so
# a second build costs nothing. The game has no threads of the browser's
# (its phrases are fibers of the page's one thread), and the libraries are
# built without them: the linker refuses objects built with atomics into a
# program without shared memory. Needs emcc (Debian's emscripten package).
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${ZENTROVIK_CACHE:-$HOME/.cache/zentrovik}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EMCC_SKIP_SANITY_CHECK=1
emcc_version=$(emcc -dumpversion)
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
[ $# -eq 0 ] || { echo "usage: bash tools/web-libs.sh" >&2; exit 2; }
flags="-O2"

log() { echo "web-libs: $*" >&2; }

# A library's folder under the cache; the recipe is written beside it and a
# changed recipe builds it again.
prefix_for() {
  echo "$cache/emscripten/emcc-$emcc_version/$1"
}
is_built() {
  [ -f "$1/.built" ] && [ "$(cat "$1/.built")" = "$2" ]
}

zlib_src=$(bash tools/debian-source.sh zlib)
png_src=$(bash tools/debian-source.sh libpng1.6)
sdl_src=$(bash tools/debian-source.sh libsdl2)
ogg_src=$(bash tools/debian-source.sh libogg)
vorbis_src=$(bash tools/debian-source.sh libvorbis)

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

# SDL with only what the game uses: video (the canvas), events, timers
# and the shell, and of its audio code the reading and converting of WAVE
# clips (platform/WaveClip.cpp; SDL builds those with or without its audio
# subsystem). The page plays the sound itself (platform/web/SoundChannel.cpp),
# and the web game never starts SDL's audio, so SDL's Web Audio output and
# its inline JavaScript are left out (SDL_AUDIO=OFF).
sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_ATOMIC=ON -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF -DSDL_AUDIO=OFF -DSDL_VIDEO=ON -DSDL_EVENTS=ON
  -DSDL_TIMERS=ON -DSDL_FILE=ON -DSDL_MISC=ON -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF
  -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_FILESYSTEM=OFF
  -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DISKAUDIO=OFF
  -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF)
# Of SDL's pixel copiers only those the game's 32-bit pixels can use: its
# copiers for palettes, 16-bit and YUV pixels and run-length coded sprites
# are left out (some 8 KB of the gzipped program).
sdl_lean="-DSDL_HAVE_BLIT_0=0 -DSDL_HAVE_BLIT_1=0 -DSDL_HAVE_BLIT_N_RGB565=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_YUV=0"
sdl_recipe="sdl $flags $sdl_lean ${sdl_options[*]} copiers-cut 1"
# Each recipe has a folder of its own, so that a build with another recipe
# (an older clone's) neither removes this one under a running link nor
# builds it again and again.
sdl_prefix=$(prefix_for "$(basename "$sdl_src")-$(echo "$sdl_recipe" | sha256sum | cut -c1-8)")
# Copiers cut from one of SDL's choosers, in the copy of its source under
# $work/src: where the chooser would take one of those named (returns it, or
# sets blitfun to it), it takes none. The build stops if one is not there.
sdl_cut() {
  python3 - "$work/src/$1" "${@:2}" <<'PY'
import re, sys
path, names = sys.argv[1], sys.argv[2:]
lines = open(path).read().split("\n")
for name in names:
    pattern = re.compile(r"^(\s*)(return|blitfun =) " + re.escape(name) + ";$")
    hits = [i for i, line in enumerate(lines) if pattern.match(line)]
    if not hits:
        sys.exit(f"web-libs: SDL: {name} is not chosen in {path}")
    for i in hits:
        lines[i] = pattern.sub(r"\1\2 NULL;", lines[i])
pragma = '#pragma clang diagnostic ignored "-Wunused-function" /* the copiers cut */'
if lines[0] != pragma:
    lines.insert(0, pragma)
open(path, "w").write("\n".join(lines))
PY
}
if ! is_built "$sdl_prefix" "$sdl_recipe"; then
  log "building SDL2 from $sdl_src (a few minutes on two cores)"
  work="$cache/emscripten/scratch/$(basename "$sdl_prefix")"
  rm -rf "$work" "$sdl_prefix"
  mkdir -p "$work"
  cp -r "$sdl_src" "$work/src"
  # The copiers SDL chooses among for a copy are named in its choosers, so
  # the linker keeps every one; those the game's pixels never reach are cut
  # from the choosers, and the linker leaves them out (some 13 KB of the
  # gzipped program). The game draws 32-bit pixels (XRGB and ARGB, into the
  # canvas's XBGR), plainly or blended by their own alpha: never with a
  # colour key, a surface-wide alpha or colour, onto 8- or 16-bit pixels, or
  # from or to 10-bit ones. A copy of a kind cut here would still be done,
  # by SDL's generic copier, which does every kind (SDL_blit_slow.c).
  v=src/video
  sdl_cut $v/SDL_blit_N.c Blit_RGB888_index8 Blit_RGB101010_index8 BlitNto1 Blit2101010toN \
    BlitNto2101010 BlitNto1Key BlitNtoNKeyCopyAlpha BlitNtoNKey
  # Blended by each pixel's alpha, only the copiers for 32-bit pixels with
  # 8 bits of alpha and red, green and blue in the same or swapped order stay.
  sdl_cut $v/SDL_blit_A.c BlitNto1PixelAlpha BlitNtoNPixelAlpha BlitARGBto565PixelAlpha \
    BlitARGBto555PixelAlpha BlitNto1SurfaceAlpha BlitNtoNSurfaceAlpha Blit565to565SurfaceAlpha \
    Blit555to555SurfaceAlpha BlitRGBtoRGBSurfaceAlpha BlitNto1SurfaceAlphaKey BlitNtoNSurfaceAlphaKey
  # Of the generated copiers, those that scale by a colour or alpha of the
  # whole surface (the "Modulate" ones, half of them) and those that blend
  # while they enlarge (the game enlarges only the opaque scene) are taken
  # out of their table.
  for kind in '_Modulate' '_Blend_Scale }'; do
    grep -q "^    { SDL_PIXELFORMAT_.*$kind" "$work/src/$v/SDL_blit_auto.c" ||
      { log "SDL: no '$kind' copiers in $v/SDL_blit_auto.c's table"; exit 1; }
  done
  sed -i -e '/^    { SDL_PIXELFORMAT_.*_Modulate/d' -e '/^    { SDL_PIXELFORMAT_.*_Blend_Scale }/d' \
    -e '1i #pragma clang diagnostic ignored "-Wunused-function" /* the copiers cut */' \
    "$work/src/$v/SDL_blit_auto.c"
  # Its configure step links a small program for each of some hundred
  # checks; they are linked without optimisation, which is most of their cost.
  emcmake cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=${flags#-O2} $sdl_lean" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" "${sdl_options[@]}" >"$work/configure.log"
  cmake --build "$work/build" -j"$jobs" >"$work/build.log"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
  echo "$sdl_recipe" >"$sdl_prefix/.built"
fi

# libogg and libvorbis, for the page's speech, which comes as Vorbis (see
# tools/web-voice.py): their C files compiled straight into static archives,
# without their build systems, the encoder or vorbisfile (the program takes
# the packets as they are, with no Ogg pages around them, so of libogg it
# needs only the bit reader). Built without -ffast-math, which their own
# build systems use: with it the decoded samples would depend on how the
# compiler arranged the sums, and the browser tests compare the clips heard
# with clips decoded beforehand by the same code, sample for sample.
ogg_prefix=$(prefix_for "$(basename "$ogg_src")")
ogg_recipe="ogg $flags"
if ! is_built "$ogg_prefix" "$ogg_recipe"; then
  log "building libogg from $ogg_src"
  rm -rf "$ogg_prefix" && mkdir -p "$ogg_prefix/lib" "$ogg_prefix/include/ogg" "$ogg_prefix/obj"
  sed -e 's/@INCLUDE_INTTYPES_H@/1/' -e 's/@INCLUDE_STDINT_H@/1/' -e 's/@INCLUDE_SYS_TYPES_H@/1/' \
    -e 's/@SIZE16@/int16_t/' -e 's/@USIZE16@/uint16_t/' -e 's/@SIZE32@/int32_t/' -e 's/@USIZE32@/uint32_t/' \
    -e 's/@SIZE64@/int64_t/' -e 's/@USIZE64@/uint64_t/' \
    "$ogg_src/include/ogg/config_types.h.in" >"$ogg_prefix/include/ogg/config_types.h"
  cp "$ogg_src/include/ogg/ogg.h" "$ogg_src/include/ogg/os_types.h" "$ogg_prefix/include/ogg/"
  for c in bitwise framing; do
    echo "$ogg_src/src/$c.c"
  done | xargs -P "$jobs" -I{} sh -c 'emcc '"$flags"' -I"$2/include" -c "$1" -o "$2/obj/$(basename "$1" .c).o"' _ {} "$ogg_prefix"
  emar rcs "$ogg_prefix/lib/libogg.a" "$ogg_prefix"/obj/*.o
  rm -rf "$ogg_prefix/obj"
  echo "$ogg_recipe" >"$ogg_prefix/.built"
fi

vorbis_prefix=$(prefix_for "$(basename "$vorbis_src")")
vorbis_recipe="vorbis $flags decoder-only 2 $(basename "$ogg_src")"
# A line of one of libvorbis's files replaced by another, in a copy under
# $vorbis_prefix/src; the build stops if the line is not there as written.
vorbis_patch() {
  local file=$vorbis_prefix/src/$1
  [ -f "$file" ] || cp "$vorbis_src/lib/$1" "$file"
  grep -qxF -- "$2" "$file" || { log "libvorbis: '$2' is not in lib/$1"; exit 1; }
  python3 -c 'import sys; f, a, b = sys.argv[1:]; t = open(f).read().split("\n"); open(f, "w").write("\n".join(b if l == a else l for l in t))' \
    "$file" "$2" "$3"
}
if ! is_built "$vorbis_prefix" "$vorbis_recipe"; then
  log "building libvorbis from $vorbis_src"
  rm -rf "$vorbis_prefix" && mkdir -p "$vorbis_prefix/lib" "$vorbis_prefix/include" "$vorbis_prefix/obj" "$vorbis_prefix/src"
  # Only the decoder is wanted, but the decoder's own files still reach the
  # encoder: the set-up shared with it starts the psychoacoustic model when
  # asked to encode, and the mapping and residue tables name their encoding
  # functions beside their decoding ones. Cut at those places, the linker
  # leaves the encoder out, its code and its tables (some 20 KB of the
  # gzipped program).
  vorbis_patch block.c '  if(encp){ /* encode/decode differ here */' '  if(0){ /* this build only decodes */'
  vorbis_patch mapping0.c '  &mapping0_forward,' '  NULL,'
  for bundle in res1 res2; do
    vorbis_patch res0.c "  &${bundle}_class," '  NULL,'
    vorbis_patch res0.c "  &${bundle}_forward," '  NULL,'
  done
  # The windows of the block sizes the page's clips never use (64, 128,
  # 4096 and 8192 samples) are left out too, another 21 KB. oggenc codes
  # the game's clips with blocks of 256 to 2048 samples; the program refuses
  # a clip with others, and tools/web-voice.py, which decodes every clip
  # with the program's code, would stop the build.
  for size in 64 128 4096 8192; do
    vorbis_patch window.c "  vwin$size," '  NULL,'
  done
  # The library's own list (lib/Makefile.am), less the encoder's and
  # vorbisfile's archives; the linker keeps only what decoding calls.
  for c in mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 \
    res0 mapping0 registry codebook sharedbook lookup bitrate; do
    if [ -f "$vorbis_prefix/src/$c.c" ]; then echo "$vorbis_prefix/src/$c.c"; else echo "$vorbis_src/lib/$c.c"; fi
  done | xargs -P "$jobs" -I{} sh -c 'emcc '"$flags"' -fsigned-char -DNDEBUG -I"$2/include" -I"$3/include" -I"$3/lib" -I"$4/include" -c "$1" -o "$2/obj/$(basename "$1" .c).o"' _ {} "$vorbis_prefix" "$vorbis_src" "$ogg_prefix"
  emar rcs "$vorbis_prefix/lib/libvorbis.a" "$vorbis_prefix"/obj/*.o
  cp -r "$vorbis_src/include/vorbis" "$vorbis_prefix/include/"
  rm -rf "$vorbis_prefix/obj" "$vorbis_prefix/src"
  echo "$vorbis_recipe" >"$vorbis_prefix/.built"
fi

printf '%s;%s;%s;%s;%s\n' "$zlib_prefix" "$png_prefix" "$sdl_prefix" "$ogg_prefix" "$vorbis_prefix"
