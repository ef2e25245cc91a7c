#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded
# time on a scratch copy of its seed corpus; the committed corpus is never
# written. Inputs kept under fuzz/regressions/ are replayed first. Fails on
# any crash, leak, sanitizer report, out-of-memory or time-out; the input
# that caused it is left in build-fuzz/fuzz-out/<target>/. A single
# allocation over 512 MB counts as a failure: no picture or clip needs one.
#
#   bash tools/fuzz.sh [seconds-per-target]      (default 60)
#   FUZZ_JOBS=N  parallel fuzzing processes per target (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [seconds-per-target]" >&2; exit 2 ;;
esac
jobs=${FUZZ_JOBS:-1}

source tools/packages.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENTROVIK_FUZZ=ON -DZENTROVIK_TESTS=OFF -DZENTROVIK_SANITIZE=address >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_picture fuzz_clip fuzz_phrase

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

declare -A dictionary=([fuzz_picture]=png [fuzz_clip]=wave [fuzz_phrase]=phrase)
failed=()
for target in fuzz_picture fuzz_clip fuzz_phrase; do
  binary="$build/fuzz/$target"
  out="$build/fuzz-out/$target"
  rm -rf "$out"
  mkdir -p "$out/corpus"
  cp fuzz/corpus/"$target"/* "$out/corpus/"
  options=(-dict="fuzz/${dictionary[$target]}.dict" -timeout=10
    -rss_limit_mb=2048 -malloc_limit_mb=512
    -artifact_prefix="$out/" -print_final_stats=1)

  if compgen -G "fuzz/regressions/$target/*" >/dev/null; then
    echo "== $target: replaying fuzz/regressions/$target"
    if ! "$binary" "${options[@]}" fuzz/regressions/"$target"/* >"$out/regressions.log" 2>&1; then
      tail -n 40 "$out/regressions.log"
      failed+=("$target (regressions)")
      continue
    fi
  fi

  echo "== $target: fuzzing for ${seconds}s"
  status=0
  if [ "$jobs" -gt 1 ]; then
    "$binary" "${options[@]}" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
      "$out/corpus" >"$out/fuzz.log" 2>&1 || status=$?
    cat "$out"/fuzz-*.log >>"$out/fuzz.log" 2>/dev/null || true
  else
    "$binary" "${options[@]}" -max_total_time="$seconds" "$out/corpus" >"$out/fuzz.log" 2>&1 ||
      status=$?
  fi
  grep -E '^(#[0-9]+ +(DONE|INITED)|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb))' \
    "$out/fuzz.log" || true
  if [ "$status" -ne 0 ] || compgen -G "$out/crash-*" >/dev/null ||
    compgen -G "$out/leak-*" >/dev/null || compgen -G "$out/oom-*" >/dev/null ||
    compgen -G "$out/timeout-*" >/dev/null; then
    grep -E 'ERROR|SUMMARY|runtime error|fuzzer:' "$out/fuzz.log" | head -n 20 || true
    ls "$out"/crash-* "$out"/leak-* "$out"/oom-* "$out"/timeout-* 2>/dev/null || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FUZZING FAILED: ${failed[*]} (see $build/fuzz-out/)" >&2
  exit 1
fi
echo "== fuzzing passed"
