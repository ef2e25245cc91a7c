#!/usr/bin/env bash
# Builds the game and runs every test: the headless tests and the
# end-to-end tests under Xvfb, in a release build and again in an
# AddressSanitizer + UndefinedBehaviorSanitizer build; the phrase player's
# tests and the stress test of a lesson under ThreadSanitizer; a bounded
# run of each fuzz target; the Windows build and its tests under Wine; the
# web page in Chromium, Firefox ESR and WebKitGTK; and checks that the code
# is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)
started=$SECONDS
# stage NAME: heads a stage with the minutes the run has taken so far.
stage() { printf '== %s (at %d:%02d)\n' "$1" $(( (SECONDS - started) / 60 )) $(( (SECONDS - started) % 60 )); }

stage formatting
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app assets menu lesson voice platform tests bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

# run_suite DIR [TESTS-REGEX] -- CMAKE-ARGS...
run_suite() {
  local dir=$1 only=$2
  shift 3
  stage "$dir"
  cmake -S . -B "$dir" -DZENTROVIK_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600 ${only:+-R "$only"}
}

run_suite build "" -- -DCMAKE_BUILD_TYPE=Release
# Any report of a sanitizer ends its program with an error and fails its test.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan "" -- -DCMAKE_BUILD_TYPE=Debug -DZENTROVIK_SANITIZE=address
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_suite build-tsan "SoundChannel|ClickPhrase|SpokenPhrase|PhraseWords|FindVoiceKey|e2e_stress" \
  -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTROVIK_SANITIZE=thread

stage fuzzing
bash tools/fuzz.sh "${FUZZ_SECONDS:-60}"

stage windows
bash tools/windows.sh --test

stage web
bash tools/web.sh --test
stage done
