#!/usr/bin/env bash
# Renders the installer's wizard picture (the side panel of its first and
# last pages, 164x314) from the game's own rendered art: the lesson's
# background, the icon, three stars and the title banner. The result is committed, like
# the rest of the rendered art, so building needs no image tools.
set -euo pipefail
cd "$(dirname "$0")/.."
png=assets/png
icons=assets/icons/hicolor
out=packaging/windows/wizard.bmp

convert "$png/fon1.png" -resize x314 -gravity center -crop 164x314+0+0 +repage \
  \( "$icons/128x128/apps/zentrovik.png" -resize 112x112 \) -gravity north -geometry +0+40 -composite \
  \( "$png/star.png" \) -gravity north -geometry -46+172 -composite \
  \( "$png/star.png" \) -gravity north -geometry +0+172 -composite \
  \( "$png/star.png" \) -gravity north -geometry +46+172 -composite \
  \( "$png/splash.png" -resize 156x \) -gravity north -geometry +0+236 -composite \
  -alpha off -type TrueColor "BMP3:$out"
echo "$out"
