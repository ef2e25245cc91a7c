#!/usr/bin/env bash
# Proves that the tests catch the faults they are there for. For each named
# fault (cmake/Faults.cmake, tests/faults/) the game and its tests are built
# with that fault in them, in build-faults/ (kept between runs: a fault only
# changes what is linked, so going from one fault to the next relinks the
# programs and compiles nothing else), and the tests that should catch it are
# run one by one. A fault is caught when at least one of them fails. First
# the same tests are run on the build without a fault, where every one must
# pass: a test that fails there catches nothing.
#
#   bash tools/fault-check.sh [--no-control] [FAULT...]
#
# Without FAULT, every fault is tried. The exit status is 0 only when every
# fault tried was caught and (unless --no-control) every test passed without
# a fault. ZENTROVIK_TIMING_LOCK=FILE runs each test that judges sound or
# windows in real time under `flock FILE`, on a machine where other such
# runs must not overlap ours.
set -euo pipefail
cd "$(dirname "$0")/.."

# The tests that must catch each fault (a ctest regular expression), and
# what the fault does.
declare -A TESTS WHAT
PHRASE_TESTS='^(ClickPhrase|SpokenPhrase)\.|^e2e_full_lesson$'
TESTS[drop-clip]=$PHRASE_TESTS
WHAT[drop-clip]="the second clip of every phrase is not played"
TESTS[late-phrase]=$PHRASE_TESTS
WHAT[late-phrase]="the program's first phrase starts 2 s late"
TESTS[short-clip]=$PHRASE_TESTS
WHAT[short-clip]="every clip of a phrase stops 100 ms before its end"
TESTS[no-phrase-worker]=$PHRASE_TESTS
WHAT[no-phrase-worker]="a phrase's worker thread never runs"
TESTS[no-menu-back]='^(LessonWindow|MainMenu)\.|^e2e_lesson_window$'
WHAT[no-menu-back]="a lesson that closes never shows the menu again"
TESTS[x-error]='^DisplayErrors\.|^e2e_x_race$'
WHAT[x-error]="the X error handler lets nothing pass"
SCENE_TESTS='^(Scene|Golden)\.'
TESTS[jar-blue-digit]=$SCENE_TESTS
WHAT[jar-blue-digit]="in the grid, the jar of two strawberries shows a blue 3"
TESTS[jar-orange-digit]=$SCENE_TESTS
WHAT[jar-orange-digit]="the jar under the pointer shows the next digit in orange"
TESTS[extra-strawberry]=$SCENE_TESTS
WHAT[extra-strawberry]="every jar of the grid holds one strawberry too many"
TESTS[menu-hint-row]='^(MainMenu|Golden)\.|^e2e_menu$'
WHAT[menu-hint-row]="the menu's hint stands beside the row below the one highlighted"
TESTS[wrong-number-clip]='^Voices\.|^e2e_full_lesson_3$'
WHAT[wrong-number-clip]="the number 7 is spoken with the clip of eight"
TESTS[bonus-rate]='^ShippedClips\.|^e2e_full_lesson$'
WHAT[bonus-rate]="the stereo 32 kHz clips (bonus) play as if recorded at 22050 Hz"
TESTS[word-pause]=$PHRASE_TESTS
WHAT[word-pause]="a pause of 300 ms before every word of a phrase but its first"
TESTS[no-star]='^Sequencer\.|/WholeLesson\.|^e2e_full_lesson$'
WHAT[no-star]="a right answer to a question earns no star"
ALL_FAULTS=(drop-clip late-phrase short-clip no-phrase-worker no-menu-back x-error
  jar-blue-digit jar-orange-digit extra-strawberry menu-hint-row wrong-number-clip bonus-rate
  word-pause no-star)
# The tests among them that judge sound or windows in real time (the
# end-to-end ones).
REAL_TIME='^e2e_'

control=1
faults=()
for argument in "$@"; do
  case $argument in
    --no-control) control=0 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      [[ -v "TESTS[$argument]" ]] || { echo "fault-check: no fault '$argument' (known: ${ALL_FAULTS[*]})" >&2; exit 2; }
      faults+=("$argument")
      ;;
  esac
done
(( ${#faults[@]} )) || faults=("${ALL_FAULTS[@]}")

source tools/packages.sh
bash tools/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

DIR=build-faults
LOGS=$DIR/fault-check
mkdir -p "$LOGS"
jobs=${JOBS:-$(nproc)}
started=$SECONDS
lock=()
[[ -n ${ZENTROVIK_TIMING_LOCK:-} ]] && lock=(flock "$ZENTROVIK_TIMING_LOCK")

# build FAULT: the build with that fault in it ("" for none).
build() {
  cmake -S . -B "$DIR" -DCMAKE_BUILD_TYPE=Release -DZENTROVIK_WERROR=ON -DZENTROVIK_FAULT="$1" \
    >"$LOGS/configure.log" || { cat "$LOGS/configure.log"; return 1; }
  cmake --build "$DIR" -j"$jobs" >"$LOGS/build.log" 2>&1 || { tail -n 40 "$LOGS/build.log"; return 1; }
}

# tests_of REGEX: the names of the tests it selects, one a line.
tests_of() {
  ctest --test-dir "$DIR" -N -R "$1" | sed -n 's/^ *Test *#[0-9]*: //p'
}

# reason LOG: what a failed test said first: an end-to-end test's first
# FAIL line, a gtest case's first failed expectation, or ctest's verdict.
reason() {
  awk '
    /FAIL: / { sub(/^\[[^]]*\] /, ""); print; exit }
    /: Failure$/ { n = 3; text = ""; next }
    n > 0 && /^\[/ { print text; exit }
    n > 0 { gsub(/^ +| +$/, ""); text = text (text == "" ? "" : " ") $0; if (--n == 0) { print text; exit } }
    /\*\*\*(Failed|Timeout|Exception)/ { verdict = $0 }
    END { if (verdict != "") print verdict }
  ' "$1" | head -n 1 | cut -c1-160
}

# run_tests NAME REGEX: runs each selected test on its own, logs in
# $LOGS/NAME/; FAILED and PASSED list them.
run_tests() {
  local name=$1 test log
  FAILED=() PASSED=()
  rm -rf "${LOGS:?}/$name"
  mkdir -p "$LOGS/$name"
  mapfile -t selected < <(tests_of "$2")
  if (( ${#selected[@]} == 0 )); then
    echo "fault-check: no test matches '$2'" >&2
    return 1
  fi
  for test in "${selected[@]}"; do
    log=$LOGS/$name/${test//\//_}.log
    locked=()
    [[ $test =~ $REAL_TIME ]] && locked=("${lock[@]}")
    if "${locked[@]}" ctest --test-dir "$DIR" -R "^${test//./\\.}\$" --output-on-failure --timeout 600 \
      >"$log" 2>&1; then
      PASSED+=("$test")
      printf '    pass  %s\n' "$test"
    else
      FAILED+=("$test")
      printf '    FAIL  %s: %s\n' "$test" "$(reason "$log")"
    fi
  done
}

declare -A RESULT RAN SECONDS_TAKEN
status=0
if (( control )); then
  # Each fault's expression once: ctest finds nothing with one too long.
  regex=$(for f in "${faults[@]}"; do printf '%s\n' "${TESTS[$f]}"; done | sort -u | paste -sd '|')
  echo "== none: the same tests without a fault"
  t0=$SECONDS
  build ""
  run_tests none "$regex"
  RAN[none]=${#selected[@]}
  SECONDS_TAKEN[none]=$(( SECONDS - t0 ))
  if (( ${#FAILED[@]} )); then
    RESULT[none]="FAILS without a fault: ${FAILED[*]}"
    status=1
  else
    RESULT[none]="all pass"
  fi
fi
for fault in "${faults[@]}"; do
  echo "== $fault: ${WHAT[$fault]}"
  t0=$SECONDS
  if ! build "$fault"; then
    RESULT[$fault]="NOT BUILT"
    RAN[$fault]=0
    status=1
  else
    run_tests "$fault" "${TESTS[$fault]}"
    RAN[$fault]=${#selected[@]}
    if (( ${#FAILED[@]} > 3 )); then
      RESULT[$fault]="caught by ${#FAILED[@]} tests: ${FAILED[*]:0:3} ..."
    elif (( ${#FAILED[@]} )); then
      RESULT[$fault]="caught by ${FAILED[*]}"
    else
      RESULT[$fault]="NOT CAUGHT"
      status=1
    fi
  fi
  SECONDS_TAKEN[$fault]=$(( SECONDS - t0 ))
done

echo
printf '%-17s %5s %6s  %s\n' FAULT TESTS TIME RESULT
for fault in $( (( control )) && echo none) "${faults[@]}"; do
  printf '%-17s %5s %3d:%02d  %s\n' "$fault" "${RAN[$fault]}" $(( SECONDS_TAKEN[$fault] / 60 )) \
    $(( SECONDS_TAKEN[$fault] % 60 )) "${RESULT[$fault]}"
done
printf 'in all %d:%02d; logs in %s/\n' $(( (SECONDS - started) / 60 )) $(( (SECONDS - started) % 60 )) "$LOGS"
exit "$status"
