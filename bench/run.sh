#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs them all in a
# private X server and prints one table: figure, target, ratio, verdict.
#
#   bash bench/run.sh [--runs N] [--idle-seconds S] [--no-build]
#
# Times that depend on the machine are compared with a floor measured in
# the same run; every figure is a median of several runs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

RUNS=9
IDLE_SECONDS=20
BUILD=1
while (( $# )); do
  case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --idle-seconds) IDLE_SECONDS=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    *) echo "usage: bash bench/run.sh [--runs N] [--idle-seconds S] [--no-build]" >&2; exit 2 ;;
  esac
done

BUILD_DIR=$ROOT/build-bench
GAME=$BUILD_DIR/zentrovik
FLOOR=$BUILD_DIR/bench/bench_floor
FRAMES=$BUILD_DIR/bench/bench_frames
VOICE=$BUILD_DIR/bench/bench_voice
PROBE=$BUILD_DIR/bench/xprobe
MENU_CAPTION="ЗЕНТРОВИК:   ЛУМПАСЫ"
LESSON_CAPTION="ЗЕНТРОВИК:   Лумпасы"
FLOOR_CAPTION="zentrovik floor"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

if (( BUILD )); then
  echo "== building in build-bench/ (Release)"
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DZENTROVIK_BENCH=ON \
    -DZENTROVIK_TESTS=OFF >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" >/dev/null
fi

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local i
  for (( i = ${#PIDS[@]} - 1; i >= 0; i-- )); do
    kill -TERM "${PIDS[i]}" 2>/dev/null || true
    wait "${PIDS[i]}" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "nan" }'; }
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

ROWS=()
# row FIGURE VALUE TARGET RATIO VERDICT: 1 passes, 0 misses, - is for information.
row() {
  local verdict=info
  [[ $5 == 1 ]] && verdict=PASS
  [[ $5 == 0 ]] && verdict=MISS
  ROWS+=("$1|$2|$3|$4|$verdict")
}
le() { awk "BEGIN { exit !($1 <= $2) }" && echo 1 || echo 0; }
lt() { awk "BEGIN { exit !($1 < $2) }" && echo 1 || echo 0; }
# measured VALUE VERDICT: a figure that could not be taken reads -1 or nan,
# and misses whatever its bound.
measured() { awk "BEGIN { exit !($1 >= 0 && $2) }" && echo 1 || echo 0; }

# --- a private X server ------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" \
  >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q '^[0-9]' "$WORK/display" && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
xdotool mousemove 5 5
# This machine has no sound card; the game gets SDL's silent audio driver.
export SDL_AUDIODRIVER=dummy
echo "== X server on $DISPLAY"

# --- start-up ---------------------------------------------------------------
echo "== start-up: the look of each first frame"
GAME_LOOK=$("$PROBE" learn "$MENU_CAPTION" 2000 -- "$GAME")
FLOOR_LOOK=$("$PROBE" learn "$FLOOR_CAPTION" 1000 -- "$FLOOR")
DEFAULTS_LOOK=$("$PROBE" learn "$FLOOR_CAPTION" 1000 -- "$FLOOR" --sdl-defaults)
echo "== start-up: $RUNS runs each, alternating game, floor, floor with SDL defaults"
: >"$WORK/game" ; : >"$WORK/floor" ; : >"$WORK/defaults"
for run in $(seq "$RUNS"); do
  "$PROBE" startup "$MENU_CAPTION" "$GAME_LOOK" -- "$GAME" >>"$WORK/game"
  "$PROBE" startup "$FLOOR_CAPTION" "$FLOOR_LOOK" -- "$FLOOR" >>"$WORK/floor"
  "$PROBE" startup "$FLOOR_CAPTION" "$DEFAULTS_LOOK" -- "$FLOOR" --sdl-defaults >>"$WORK/defaults"
  printf '   run %d: game %s ms, floor %s ms, SDL defaults %s ms\n' "$run" \
    "$(tail -n1 "$WORK/game" | cut -d' ' -f2)" "$(tail -n1 "$WORK/floor" | cut -d' ' -f2)" \
    "$(tail -n1 "$WORK/defaults" | cut -d' ' -f2)"
done
game_ms=$(cut -d' ' -f2 "$WORK/game" | median)
floor_ms=$(cut -d' ' -f2 "$WORK/floor" | median)
defaults_ms=$(cut -d' ' -f2 "$WORK/defaults" | median)
game_start_kb=$(cut -d' ' -f4 "$WORK/game" | median)
floor_start_kb=$(cut -d' ' -f4 "$WORK/floor" | median)
defaults_start_kb=$(cut -d' ' -f4 "$WORK/defaults" | median)
ratio=$(calc "$game_ms / $floor_ms")
row "start-up to painted menu" "${game_ms} ms" "<= 1.5 x floor (${floor_ms} ms)" "$ratio" \
  "$(le "$ratio" 1.5)"
row "  floor, SDL defaults (reference)" "${defaults_ms} ms" "-" \
  "$(calc "$defaults_ms / $floor_ms")" -
row "  resident at first frame" "game $((game_start_kb / 1024)) MB" \
  "floor $((floor_start_kb / 1024)) MB, SDL defaults $((defaults_start_kb / 1024)) MB" "-" -

# --- frames -----------------------------------------------------------------
echo "== frames: every phase against one plain copy of the background"
SDL_VIDEODRIVER=dummy "$FRAMES" --benchmark_repetitions=7 --benchmark_min_time=0.05 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_color=false >"$WORK/frames" 2>&1
grep -E 'ERROR|error' "$WORK/frames" | sed 's/^/   /' || true
read -r _ _ copy_real copy_cpu < <(grep '^copy' "$WORK/frames")
echo "   plain copy of the background: ${copy_cpu} us CPU (${copy_real} us real)"
while read -r _ name real cpu r; do
  row "${name#Frame_}" "${cpu} us CPU" "<= 4 x copy (${copy_cpu} us CPU)" "$r" "$(le "$r" 4)"
done < <(grep '^ratio' "$WORK/frames" | sort -k5 -g -r)

# --- pointer, in the process ------------------------------------------------
echo "== pointer move to a new jar, in the process, presented on the X server"
SDL_VIDEODRIVER=x11 "$FRAMES" --benchmark_filter=PointerMove --benchmark_repetitions=5 \
  --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true --benchmark_color=false \
  >"$WORK/pointer" 2>&1
grep -E 'ERROR|error' "$WORK/pointer" | sed 's/^/   /' || true
while read -r _ name real _; do
  ms=$(calc "$real / 1000")
  row "${name/PointerMove_/pointer move (}, x11)" "${ms} ms" "< 5 ms" "$(calc "$ms / 5")" \
    "$(lt "$ms" 5)"
done < <(grep '^pointer' "$WORK/pointer")

# --- the real game: idle CPU, pointer end to end, peak memory ----------------
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Ticks of each thread of the process, as "name ticks" lines.
thread_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s:%s %s\n' "$(tr ' ' '_' <"$task/comm")" "${task##*/}" \
      "$(awk '{ print $14 + $15 }' "$task/stat")"
  done
}
idle_percent() {
  local pid=$1 before after
  thread_ticks "$pid" >"$WORK/threads.before"
  before=$(cpu_ticks "$pid")
  sleep "$IDLE_SECONDS"
  after=$(cpu_ticks "$pid")
  thread_ticks "$pid" >"$WORK/threads.after"
  calc "100 * ($after - $before) / $(getconf CLK_TCK) / $IDLE_SECONDS"
}
# Where the idle time went, thread by thread (threads that came and went
# in between are not listed).
idle_threads() {
  join <(sort "$WORK/threads.before") <(sort "$WORK/threads.after") 2>/dev/null |
    awk -v hz="$(getconf CLK_TCK)" -v s="$IDLE_SECONDS" \
      '{ printf "   thread %-16s %.2f %% of a core\n", $1, 100 * ($3 - $2) / hz / s }'
}

echo "== the game waiting in the menu for ${IDLE_SECONDS} s"
"$GAME" >"$WORK/game.log" 2>&1 &
GAME_PID=$!
PIDS+=("$GAME_PID")
read -r menu_id _ < <("$PROBE" wait "$MENU_CAPTION" 20000)
sleep 2
menu_cpu=$(idle_percent "$GAME_PID")
idle_threads
row "CPU, menu waiting ${IDLE_SECONDS} s" "${menu_cpu} %" "< 0.3 % of a core" \
  "$(calc "$menu_cpu / 0.3")" "$(lt "$menu_cpu" 0.3)"

echo "== lesson 1, introduction skipped, waiting in phase 1 for ${IDLE_SECONDS} s"
xdotool mousemove --window "$menu_id" 150 90 click 1
read -r lesson_id _ < <("$PROBE" wait "$LESSON_CAPTION" 10000)
# The first digit is presented after about four ticks; a click then skips.
sleep 6
xdotool mousemove --window "$lesson_id" 400 560 click 1
sleep 4
lesson_cpu=$(idle_percent "$GAME_PID")
idle_threads
row "CPU, lesson phase 1 waiting ${IDLE_SECONDS} s" "${lesson_cpu} %" "< 0.3 % of a core" \
  "$(calc "$lesson_cpu / 0.3")" "$(lt "$lesson_cpu" 0.3)"

echo "== pointer move to a new jar, end to end (X server to X server)"
# Jar centres from the pictures: the grid of Bank-sized cells, centred under
# the 60-pixel header.
read -r bank_w bank_h < <(identify -format '%w %h\n' "$ROOT/assets/png/bank.png")
grid_left=$(( (800 - 3 * bank_w) / 2 ))
grid_top=$(( 60 / 2 + (600 - 3 * bank_h) / 2 ))
"$PROBE" move "$LESSON_CAPTION" $((grid_left + bank_w / 2)) $((grid_top + bank_h / 2)) \
  $((grid_left + bank_w * 3 / 2)) $((grid_top + bank_h / 2)) 15 >"$WORK/move" || true
move_ms=$(awk '$1 == "move_median_ms" { print $2 }' "$WORK/move")
if [[ -n $move_ms ]]; then
  row "pointer move (end to end, Xvfb)" "${move_ms} ms" "< 5 ms" "$(calc "$move_ms / 5")" \
    "$(lt "$move_ms" 5)"
else
  row "pointer move (end to end, Xvfb)" "not measured" "< 5 ms" "-" 0
fi

hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$GAME_PID/status")
row "peak resident, start to lesson" "$((hwm_kb / 1024)) MB (${hwm_kb} kB)" "< 40 MB" \
  "$(calc "$hwm_kb / 40960")" "$(lt "$hwm_kb" 40960)"
kill -TERM "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true

# --- sound ------------------------------------------------------------------
# The channel's device buffer is 1024 frames (46 ms). A play request is
# taken by the device's next buffer, which the sound server plays after
# what it has queued: two buffers at most on the disk driver, about three
# through a sound server. The next clip of a phrase follows in the same
# buffer: no silence at all between them.
BUFFER_MS=46.4
sound_rows() {  # sound_rows LABEL FILE LATENCY-BOUND-MS
  local gap_med gap_max lat_med lat_max
  read -r _ gap_med _ gap_max _ lat_med _ lat_max < <(grep '^gap_median_ms' "$2" || echo "x nan x nan x nan x nan")
  row "$1: silence between clips (median)" "${gap_med} ms" "0 ms" "-" \
    "$(measured "$gap_med" "$(le "$gap_med" 1)")"
  row "$1: silence between clips (max)" "${gap_max} ms" "<= 1 ms" "-" \
    "$(measured "$gap_max" "$(le "$gap_max" 1)")"
  row "$1: play request to sound (median)" "${lat_med} ms" "<= $3 ms" \
    "$(calc "$lat_med / $3")" "$(measured "$lat_med" "$(le "$lat_med" "$3")")"
  row "$1: play request to sound (max)" "${lat_max} ms" "<= $3 ms" \
    "$(calc "$lat_max / $3")" "$(measured "$lat_max" "$(le "$lat_max" "$3")")"
}
echo "== sound: phrases through the disk audio driver"
"$VOICE" "$WORK/voice.raw" >"$WORK/voice" 2>&1 || true
sound_rows "disk driver" "$WORK/voice" "$(calc "2 * $BUFFER_MS")"

# A private PulseAudio server whose sink writes, in real time, to a pipe
# that is recorded; its own threads run in real time, as a server on a
# sound card does. Measured on a quiet machine, then with both cores busy.
CLIPS_PY=$ROOT/tests/e2e/clips.py
pulse_phrases() {  # pulse_phrases NAME [load]
  local dir=$WORK/pulse-$1 server recorder loads=() thread
  mkdir -p "$dir/home"
  HOME=$dir/home XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/home \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=error \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    -L "module-pipe-sink sink_name=bench file=$dir/sink rate=22050 channels=1 format=s16le use_system_clock_for_timing=yes" \
    >"$dir/pulse.log" 2>&1 &
  server=$!
  PIDS+=("$server")
  for _ in $(seq 100); do [ -p "$dir/sink" ] && PULSE_SERVER=unix:$dir/native pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  for thread in /proc/"$server"/task/*; do chrt -r -p 5 "${thread##*/}" >/dev/null 2>&1 || true; done
  cat "$dir/sink" >"$dir/voice.raw" &
  recorder=$!
  PIDS+=("$recorder")
  if [[ ${2:-} == load ]]; then
    for _ in $(seq "$(nproc)"); do
      nice -n 10 timeout 120 sh -c 'while :; do :; done' &
      loads+=("$!")
    done
  fi
  sleep 0.3
  PULSE_SERVER=unix:$dir/native SDL_AUDIODRIVER=pulseaudio "$VOICE" --server "$dir/voice.raw" \
    >"$WORK/voice-$1" 2>&1 || true
  sleep 0.3
  kill "${loads[@]}" "$recorder" "$server" 2>/dev/null || true
  wait "${loads[@]}" "$recorder" "$server" 2>/dev/null || true
  "$PYTHON" "$CLIPS_PY" whole "$dir/voice.raw" "$ROOT/assets/wav" >"$WORK/whole-$1" 2>&1 || true
  local clips gaps cuts
  read -r _ clips _ _ _ _ _ gaps _ cuts < <(grep '^clips' "$WORK/whole-$1" || echo "x 0 x 0 x 0 x nan x nan")
  sound_rows "PulseAudio, $1" "$WORK/voice-$1" "$(calc "3 * $BUFFER_MS")"
  row "PulseAudio, $1: gaps and cuts in $clips clips" "$gaps gaps, $cuts cuts" "0" "-" \
    "$(measured "$(( clips - 1 ))" "$(le "$(( ${gaps:-1} + ${cuts:-1} ))" 0)")"
}
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  PYTHON=${PYTHON:-python3}
  echo "== sound: phrases through a PulseAudio server, quiet"
  pulse_phrases quiet
  echo "== sound: phrases through a PulseAudio server, both cores busy at nice 10"
  pulse_phrases loaded load
else
  row "PulseAudio figures" "not measured" "pulseaudio and pulseaudio-utils" "-" 0
fi

# --- the table ----------------------------------------------------------------
echo
printf '%-40s | %-22s | %-44s | %-6s | %s\n' figure value target ratio verdict
printf '%.0s-' $(seq 130); echo
for r in "${ROWS[@]}"; do
  IFS='|' read -r figure value target ratio verdict <<<"$r"
  printf '%-40s | %-22s | %-44s | %-6s | %s\n' "$figure" "$value" "$target" "$ratio" "$verdict"
done
