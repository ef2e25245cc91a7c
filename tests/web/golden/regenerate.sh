#!/usr/bin/env bash
# Takes the browser tests' screenshots anew as reference pictures: runs the
# tests in Chromium with ZENTROVIK_GOLDEN_WRITE=1, which writes every
# screenshot judged against a reference as NAME-actual.png, and copies
# those here. Whether the run passed does not matter (the old references
# may be what fails); a person looks at each picture before committing.
#
#   bash tests/web/golden/regenerate.sh [SITE-DIR]   (default build-web/site)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
site=${1:-$root/build-web/site}
[ -d "$site" ] || { echo "no site at $site; build it with: bash tools/web.sh" >&2; exit 2; }
ZENTROVIK_GOLDEN_WRITE=1 ZENTROVIK_ENGINES=chromium bash "$root/tests/web/run.sh" "$site"
out=$(dirname "$(cd "$site" && pwd)")/test-output
taken=0
for shot in "$out"/*/*-actual.png; do
  [ -f "$shot" ] || continue
  name=$(basename "$shot" -actual.png)
  # The same pixels in fewer bytes (zopflipng, which tools/web.sh installs).
  zopflipng -y --iterations=5 "$shot" "$here/$name.png" >/dev/null || cp "$shot" "$here/$name.png"
  echo "taken: tests/web/golden/$name.png"
  taken=$((taken + 1))
done
[ "$taken" -gt 0 ] || { echo "no screenshot was taken" >&2; exit 1; }
echo "Look at each picture (and git diff --stat tests/web/golden) before committing it."
