#!/usr/bin/env bash
# Draws every frame of the golden-picture test anew from the game and writes
# the references into tests/golden. Look at every picture git shows as
# changed (the whole frames are in BUILD/tests/golden/whole) before you
# commit them.
#   tools/update-golden.sh [BUILD-DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake -S . -B "$dir" -DZENTROVIK_WERROR=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target golden_tests
ZENTROVIK_UPDATE_GOLDEN=1 "$dir/tests/golden_tests"
git status --short tests/golden
