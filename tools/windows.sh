#!/usr/bin/env bash
# Builds the game for 64-bit Windows with MinGW-w64, and its installer:
#   bash tools/windows.sh          build-win/zentrovik.exe and
#                                  build-win/zentrovik-VERSION-setup.exe
#   bash tools/windows.sh --test   the same, then the tests under Wine
#
# SDL2, libpng and zlib are built for Windows from Debian's source packages
# and kept under $ZENTROVIK_CACHE/mingw (default ~/.cache/zentrovik), in a
# folder named after the package's version and the options it was built
# with, so that only the first build pays for them.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

test=false
case "${1:-}" in
  "") ;;
  --test) test=true ;;
  *)
    echo "usage: bash tools/windows.sh [--test]" >&2
    exit 2
    ;;
esac

packages=("${WINDOWS_PACKAGES[@]}")
$test && packages+=("${WINDOWS_TEST_PACKAGES[@]}")
bash tools/deps.sh "${packages[@]}"

cache=${ZENTROVIK_CACHE:-$HOME/.cache/zentrovik}
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
roots=""

# quietly LOG COMMAND...: runs the command with its output in LOG, and
# shows the end of it when the command fails.
quietly() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "failed: $* (whole output in $log)" >&2
    return 1
  }
}

# build_library SOURCE-PACKAGE TARGET CMAKE-ARGS...
# Builds a static library for Windows into the cache once, and adds its
# folder to the places the game's build looks in. TARGET "install" builds
# and installs everything; another target is built alone and installed by
# install_TARGET SOURCE BUILD PREFIX.
build_library() {
  local package=$1 target=$2
  shift 2
  local source options prefix started
  source=$(bash tools/debian-source.sh "$package")
  options=$(printf '%s\n' "$(x86_64-w64-mingw32-gcc-posix -dumpversion)" "$@" | sha1sum | cut -c1-8)
  prefix="$cache/mingw/$(basename "$(dirname "$source")")-$options"
  if [ ! -f "$prefix/.built" ]; then
    echo "== $package for Windows (once, into $prefix)"
    started=$SECONDS
    rm -rf "$prefix" "$prefix.build" "$prefix.log"
    mkdir -p "$(dirname "$prefix")"
    quietly "$prefix.log" cmake -S "$source" -B "$prefix.build" -G "Unix Makefiles" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$roots" "$@"
    if [ "$target" = install ]; then
      quietly "$prefix.log" cmake --build "$prefix.build" -j"$jobs"
      quietly "$prefix.log" cmake --install "$prefix.build"
    else
      quietly "$prefix.log" cmake --build "$prefix.build" -j"$jobs" --target "$target"
      "install_$target" "$source" "$prefix.build" "$prefix"
    fi
    # Static only: the game is one file with nothing beside it.
    rm -rf "$prefix.build" "$prefix/bin"/*.dll
    find "$prefix/lib" -name '*.dll.a' -delete
    touch "$prefix/.built"
    echo "   built in $((SECONDS - started)) s"
  fi
  roots="${roots:+$roots;}$prefix"
}

# Debian's zlib source leaves out the Windows DLL's resource script, so
# only the static library is built; it goes in under the usual name, the
# one libpng and CMake's FindZLIB look for.
install_zlibstatic() {
  mkdir -p "$3/include" "$3/lib"
  cp "$1/zlib.h" "$2/zconf.h" "$3/include/"
  cp "$2/libzlibstatic.a" "$3/lib/libz.a"
}
build_library zlib zlibstatic
build_library libpng1.6 install -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# Only what the game uses: windows, events, timers, threads and sound.
build_library libsdl2 install -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_CCACHE=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
  -DSDL_XINPUT=OFF -DSDL_RENDER_D3D=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF

echo "== build-win"
started=$SECONDS
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$roots" -DZENTROVIK_WERROR=ON -DZENTROVIK_TESTS="$test" >/dev/null
cmake --build build-win -j"$jobs"
cmake --build build-win --target installer
echo "   built in $((SECONDS - started)) s"

if $test; then
  ctest --test-dir build-win --output-on-failure --timeout 600
fi
