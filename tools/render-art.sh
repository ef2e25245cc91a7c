#!/bin/sh
# Renders every picture source assets/art/<name>.svg (names starting with "_"
# are shared pieces, not pictures) to assets/png/<name>.png at the drawing's
# own size, and the application icon (mainicon) to the hicolor theme sizes and
# a 32x32 assets/png/mainicon.png.
#
# All pictures come out as 8-bit RGBA, except bar and fon1, which the lesson
# draws as opaque backgrounds and are 8-bit RGB. The output carries no
# timestamps or text chunks, so rendering twice gives identical files.
#
# Usage: tools/render-art.sh [name ...]   (default: all pictures)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
art=$root/assets/art
png=$root/assets/png
icons=$root/assets/icons/hicolor
icon_sizes="16 22 24 32 48 64 128 256"
opaque="bar fon1"

need() {
  missing=""
  command -v rsvg-convert >/dev/null 2>&1 || missing="$missing librsvg2-bin"
  command -v convert >/dev/null 2>&1 || missing="$missing imagemagick"
  [ -e /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || missing="$missing fonts-dejavu-core"
  if [ -n "$missing" ]; then
    echo "render-art: installing$missing" >&2
    # shellcheck disable=SC2086  # the list is meant to split into packages
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >&2 ||
      { apt-get update >&2 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >&2; }
  fi
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# finish <rendered png> <target> <rgb|rgba>
# Every row is stored with the "up" filter: the files come out a little
# larger than with adaptive filtering, but decode about twice as fast, and
# the game decodes them all before its menu appears.
finish() {
  mkdir -p "$(dirname "$2")"
  if [ "$3" = rgb ]; then
    convert "$1" -background "#173f96" -alpha remove -alpha off -depth 8 -strip \
      -define png:color-type=2 -define png:exclude-chunks=all \
      -define png:compression-level=9 -define png:compression-filter=2 "PNG24:$2"
  else
    # Forced to RGBA even where the picture happens to be opaque (menu, exit).
    convert "$1" -alpha set -depth 8 -strip \
      -define png:color-type=6 -define png:exclude-chunks=all \
      -define png:compression-level=9 -define png:compression-filter=2 "PNG32:$2"
  fi
}

render() {
  name=$1
  src=$art/$name.svg
  [ -f "$src" ] || { echo "render-art: no $src" >&2; exit 1; }
  if [ "$name" = mainicon ]; then
    for n in $icon_sizes; do
      rsvg-convert -w "$n" -h "$n" "$src" -o "$tmp/in.png"
      finish "$tmp/in.png" "$icons/${n}x${n}/apps/zentrovik.png" rgba
    done
    rsvg-convert -w 32 -h 32 "$src" -o "$tmp/in.png"
    finish "$tmp/in.png" "$png/mainicon.png" rgba
    return
  fi
  rsvg-convert "$src" -o "$tmp/in.png"
  case " $opaque " in
    *" $name "*) finish "$tmp/in.png" "$png/$name.png" rgb ;;
    *) finish "$tmp/in.png" "$png/$name.png" rgba ;;
  esac
}

need
mkdir -p "$png"
if [ $# -gt 0 ]; then
  for name in "$@"; do render "$name"; done
else
  for src in "$art"/*.svg; do
    [ -e "$src" ] || continue
    name=$(basename "$src" .svg)
    case $name in _*) continue ;; esac
    render "$name"
  done
fi
