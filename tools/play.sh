#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZENTROVIK_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zentrovik
exec build/zentrovik
