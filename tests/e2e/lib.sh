# Helpers for the end-to-end scripts: a private X server, waiting for
# windows, pointer and keys, screenshots and pixel comparisons, and the
# cleanup of every process a script starts.
# shellcheck shell=bash disable=SC2317  # functions called through wait_until

set -u
export LANG=C.UTF-8 LC_ALL=C.UTF-8

: "${ZENTROVIK:?path of the game}"
: "${ZENTROVIK_SOURCE_DIR:?source tree of the game}"
E2E_OUTPUT_DIR=${E2E_OUTPUT_DIR:-$PWD/output}
PYTHON=${PYTHON:-python3}

MENU_CAPTION="ЗЕНТРОВИК:   ЛУМПАСЫ"
# shellcheck disable=SC2034  # used by the scripts
LESSON_CAPTION="ЗЕНТРОВИК:   Лумпасы"

# A child notices a tap answered later than 0.3 s. A sanitizer build runs
# the game at a fraction of its speed (a click there was answered in 325 ms
# on a busy machine), so its guard is twice as wide.
# shellcheck disable=SC2034  # used by the scripts
TAP_LIMIT_MS=300
if grep -qaE '__(asan|tsan)_init' "$ZENTROVIK"; then TAP_LIMIT_MS=600; fi

E2E_FAILED=0
E2E_PIDS=()
# The private X server's screen; a script may set it before start_xvfb.
E2E_SCREEN=${E2E_SCREEN:-1280x1024x24}
# Set by start_wm: the windows then sit in the window manager's frames.
E2E_WM=""
E2E_NAME=""
OUT=""
XVFB_PID=""

now_ms() { date +%s%3N; }

# seconds MILLISECONDS: as "12.345".
seconds() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }

log() { printf '[%s %8ss] %s\n' "$E2E_NAME" "$(seconds $(( $(now_ms) - E2E_T0 )))" "$*"; }

pass() { log "PASS: $*"; }
fail() { log "FAIL: $*"; E2E_FAILED=1; }

# check DESCRIPTION COMMAND...: PASS when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# alive PID: the process runs (and has not just ended unreaped).
alive() { kill -0 "$1" 2>/dev/null && [[ $(ps -o stat= -p "$1" 2>/dev/null) != Z* ]]; }

# kill_children PID: kills the children of a process, such as the forked
# copy in which SDL shows an error box, which would outlive its parent.
kill_children() { pkill -KILL -P "$1" 2>/dev/null || true; }

# Stops the processes this script started, newest first, by their ids.
e2e_cleanup() {
  local i pid
  for (( i = ${#E2E_PIDS[@]} - 1; i >= 0; i-- )); do
    pid=${E2E_PIDS[i]}
    if alive "$pid"; then
      kill -TERM "$pid" 2>/dev/null
      for _ in $(seq 30); do
        alive "$pid" || break
        sleep 0.1
      done
    fi
    kill_children "$pid"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  E2E_PIDS=()
}

e2e_exit() {
  local status=$?
  trap - EXIT INT TERM
  e2e_cleanup
  if (( status != 0 && E2E_FAILED == 0 )); then
    log "FAIL: the script stopped early (status $status)"
    E2E_FAILED=1
  fi
  if (( E2E_FAILED )); then
    log "RESULT: FAIL (output in $OUT)"
    exit 1
  fi
  log "RESULT: PASS (output in $OUT)"
  exit 0
}

# e2e_begin NAME: the output directory and the cleanup trap.
e2e_begin() {
  E2E_NAME=$1
  E2E_T0=$(now_ms)
  OUT=$E2E_OUTPUT_DIR/$1
  rm -rf "$OUT"
  mkdir -p "$OUT"
  trap e2e_exit EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# track PID: stopped at exit.
track() { E2E_PIDS+=("$1"); }

# wait_until SECONDS COMMAND...: polls the command until it succeeds.
wait_until() {
  local limit=$(( $(now_ms) + $1 * 1000 ))
  shift
  while true; do
    "$@" && return 0
    (( $(now_ms) > limit )) && return 1
    sleep 0.1
  done
}

# Starts a private X server on a free display and exports DISPLAY. It only
# lets in clients that hold its cookie (XAUTHORITY is set for ours), so no
# other program on the machine can reach the windows under test.
start_xvfb() {
  local fd_file=$OUT/xvfb.display cookie
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  rm -f "$OUT/xvfb.auth" "$OUT/client.auth"
  xauth -q -f "$OUT/xvfb.auth" add :0 . "$cookie" 2>/dev/null
  : >"$fd_file"
  Xvfb -displayfd 3 -auth "$OUT/xvfb.auth" -screen 0 "$E2E_SCREEN" -nolisten tcp -noreset \
    3>"$fd_file" >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  track "$XVFB_PID"
  if ! wait_until 20 grep -q '^[0-9]' "$fd_file"; then
    fail "Xvfb did not start"
    exit 1
  fi
  DISPLAY=":$(head -n1 "$fd_file")"
  export DISPLAY
  xauth -q -f "$OUT/client.auth" add "$DISPLAY" . "$cookie" 2>/dev/null
  export XAUTHORITY=$OUT/client.auth
  wait_until 10 xdpyinfo_ok || { fail "display $DISPLAY does not answer"; exit 1; }
  # The pointer starts in the middle of the screen, where the windows open.
  xdotool mousemove 5 5
  log "Xvfb on $DISPLAY"
}

xdpyinfo_ok() { xwininfo -root >/dev/null 2>&1; }

# start_wm: runs openbox on the private display and waits until it manages
# the screen (it names itself on the root window).
start_wm() {
  openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
  track $!
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 20 wm_running || { fail "openbox did not start"; exit 1; }
  E2E_WM=1
  log "openbox runs"
}

# --- the game --------------------------------------------------------------

GAME_PID=""
GAME_STATUS=""

# start_game BINARY [ENV=VALUE...]: runs the game with its output in $OUT
# (game.stderr is kept for every run: a later run appends to it).
start_game() {
  local binary=$1
  shift
  GAME_STATUS=""
  env "$@" "$binary" >>"$OUT/game.stdout" 2>>"$OUT/game.stderr" &
  GAME_PID=$!
  track "$GAME_PID"
}

# sanitizer_reports: what a sanitizer said on the game's standard error.
sanitizer_reports() {
  grep -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:' \
    "$OUT/game.stderr"
}

# check_clean_stderr WHAT: no sanitizer reported anything about the game.
check_clean_stderr() {
  if sanitizer_reports >"$OUT/sanitizer-reports.txt"; then
    fail "$1: a sanitizer reported on the game's standard error:"
    head -n 20 "$OUT/sanitizer-reports.txt"
    cp "$OUT/game.stderr" "$OUT/game-$(now_ms).stderr"
  else
    pass "$1: no sanitizer report on the game's standard error"
  fi
}

# stop_game: ends the game at once (after a failed check).
stop_game() {
  kill_children "$GAME_PID"
  kill -KILL "$GAME_PID" 2>/dev/null
  wait "$GAME_PID" 2>/dev/null
}

# require_game WHAT: stops the script when the game has ended unexpectedly.
require_game() {
  game_running && return 0
  local status
  wait "$GAME_PID" 2>/dev/null
  status=$?
  if (( status > 128 )); then
    fail "$1: the game ended unexpectedly, killed by signal $(( status - 128 ))"
  else
    fail "$1: the game ended unexpectedly with status $status"
  fi
  exit 1
}

game_running() { alive "$GAME_PID"; }
game_gone() { ! game_running; }

# wait_game_exit SECONDS: sets GAME_STATUS to the exit code.
wait_game_exit() {
  if ! wait_until "$1" game_gone; then
    return 1
  fi
  wait "$GAME_PID"
  GAME_STATUS=$?
  return 0
}

# expect_exit WHAT STATUS SECONDS: the game ends in time with that status.
expect_exit() {
  if wait_game_exit "$3"; then
    check "$1 ends the program with status $2" [ "$GAME_STATUS" = "$2" ]
  else
    fail "$1: the program still runs after $3 s"
  fi
}

# --- windows ---------------------------------------------------------------

# Top-level windows as "ID<TAB>NAME<TAB>CLASS", from the server's tree
# (the whole tree under a window manager, whose frames hold the windows).
list_windows() {
  xwininfo -root "$([[ -n $E2E_WM ]] && echo -tree || echo -children)" 2>/dev/null |
    sed -n 's/^ *\(0x[0-9a-f]*\) \(.*\)$/\1\t\2/p' |
    while IFS=$'\t' read -r id rest; do
      local name="" class=""
      if [[ $rest =~ ^\"(.*)\":\ \((.*)\) ]]; then
        name=${BASH_REMATCH[1]}
        class=${BASH_REMATCH[2]}
        [[ $class =~ ^\"([^\"]*)\" ]] && class=${BASH_REMATCH[1]}
      fi
      printf '%s\t%s\t%s\n' "$id" "$name" "$class"
    done
}

# window_ids NAME: ids of the top-level windows called NAME, mapped or not.
window_ids() {
  list_windows | awk -F'\t' -v n="$1" '$2 == n { print $1 }'
}

map_state() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: //p'; }
viewable() { [[ $(map_state "$1") == IsViewable ]]; }

# viewable_window NAME: prints the id of the one viewable window so called.
viewable_window() {
  local id
  for id in $(window_ids "$1"); do
    if viewable "$id"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

window_viewable_by_name() { viewable_window "$1" >/dev/null; }
no_window_viewable_by_name() { ! viewable_window "$1" >/dev/null; }

# wait_window NAME SECONDS: prints the id once a window so called is viewable.
wait_window() {
  if wait_until "$2" window_viewable_by_name "$1"; then
    viewable_window "$1"
  else
    return 1
  fi
}

# geometry ID: "X Y WIDTH HEIGHT" of the client area on the screen.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { print x, y, w, h }'
}

size_of() { geometry "$1" | awk '{ print $3 "x" $4 }'; }

wm_class() { xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS([^)]*) = //p'; }

# --- pointer and keys ------------------------------------------------------

# point ID X Y: moves the pointer to a point of the window's client area.
point() {
  require_game "pointer to $2,$3"
  local gx gy _w _h
  read -r gx gy _w _h < <(geometry "$1")
  xdotool mousemove "$(( gx + $2 ))" "$(( gy + $3 ))"
}

click_at() {
  point "$@"
  xdotool click 1
}

# keys ID KEY...: gives the window the input focus and presses the keys.
keys() {
  local id=$1
  shift
  require_game "keys $*"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  local key
  for key in "$@"; do
    xdotool key "$key"
  done
}

# --- pictures --------------------------------------------------------------

# shot ID FILE [X Y W H]: a picture of the window's client area (or of a
# region of it) as the screen shows it.
shot() {
  local id=$1 file=$2 gx gy w h
  read -r gx gy w h < <(geometry "$id")
  local x=0 y=0
  if (( $# >= 6 )); then x=$3 y=$4 w=$5 h=$6; fi
  import -silent -window root -crop "${w}x${h}+$(( gx + x ))+$(( gy + y ))" +repage \
    "$file" 2>/dev/null
}

# differing FILE1 FILE2 [FUZZ%]: how many pixels differ by more than FUZZ.
differing() {
  local n
  n=$(compare -metric AE -fuzz "${3:-3}%" "$1" "$2" null: 2>&1 >/dev/null)
  n=${n%% *}
  [[ $n =~ ^[0-9.e+]+$ ]] || { echo 999999999; return; }
  printf '%.0f\n' "$n"
}

# region_differing FILE1 FILE2 WxH+X+Y [FUZZ%]: the same for one region of both.
region_differing() { differing "${1}[$3]" "${2}[$3]" "${4:-3}"; }

# settled_shot ID FILE: a picture of the window once two in a row agree, so
# that a paint in progress is not taken.
settled_shot() {
  local id=$1 file=$2 previous=$2.previous.png
  shot "$id" "$previous" || return 1
  _settled() {
    shot "$id" "$file" || return 1
    same_picture "$previous" "$file" 0 0 && return 0
    cp "$file" "$previous"
    return 1
  }
  wait_until 10 _settled
  local status=$?
  rm -f "$previous"
  return $status
}

# same_picture FILE1 FILE2 [MAX_PIXELS] [FUZZ%]
same_picture() { (( $(differing "$1" "$2" "${4:-3}") <= ${3:-0} )); }

# changed_picture FILE1 FILE2 [MIN_PIXELS] [FUZZ%]
changed_picture() { (( $(differing "$1" "$2" "${4:-3}") >= ${3:-1} )); }

# pixel FILE X Y: "R,G,B" of one pixel.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# wait_shot_changes ID REFERENCE FILE SECONDS [MIN_PIXELS] [X Y W H]: takes
# pictures until one differs from REFERENCE; it is left in FILE.
wait_shot_changes() {
  local id=$1 ref=$2 file=$3 seconds=$4 min=${5:-1}
  shift 5 2>/dev/null || shift $#
  _shot_changed() { shot "$id" "$file" "$@" && changed_picture "$ref" "$file" "$min"; }
  wait_until "$seconds" _shot_changed "$@"
}

# --- the menu --------------------------------------------------------------

# MENU is the menu window's id, PLAIN a picture of it with no row
# highlighted (taken before the pointer or a key touched it).
MENU=""
PLAIN=""

# lit_rows: the rows whose picture differs from PLAIN (a highlighted row is
# glossed all over, some 10000 of its 18000 pixels).
lit_rows() {
  shot "$MENU" "$OUT/menu-now.png" || return 1
  local counts row=0 count rows=()
  # Pixels that differ by more than 3 %, counted row by row.
  counts=$(convert "$PLAIN" "$OUT/menu-now.png" -compose difference -composite \
    -colorspace gray -threshold 3% -crop 300x60 +repage \
    -format '%[fx:int(mean*w*h+0.5)] ' info:) || return 1
  for count in $counts; do
    (( count > 2000 )) && rows+=("$row")
    row=$(( row + 1 ))
  done
  echo "${rows[*]}"
}
lit_rows_are() { [[ $(lit_rows) == "$1" ]]; }

# expect_lit WHAT ROWS: waits for exactly these rows to be highlighted.
expect_lit() {
  if wait_until 5 lit_rows_are "$2"; then
    pass "$1: row(s) '$2' highlighted"
  else
    require_game "$1"
    fail "$1: expected row(s) '$2' highlighted, saw '$(lit_rows)'"
    cp "$OUT/menu-now.png" "$OUT/failed-$(now_ms).png"
  fi
}

# open_menu BINARY [ENV=VALUE...]: starts the game and waits for its menu.
open_menu() {
  xdotool mousemove 5 5   # off the window, which would take the row under it
  start_game "$@"
  MENU=$(wait_window "$MENU_CAPTION" 30) || { fail "no menu window within 30 s"; exit 1; }
  pass "a window captioned '$MENU_CAPTION' appears ($MENU)"
}

# --- the sound -------------------------------------------------------------

# Recordings of the game's sound through SDL's disk audio driver. The file
# is begun anew whenever the sound device is opened again after silence.
WAVS=$ZENTROVIK_SOURCE_DIR/assets/wav
CLIPS=("$PYTHON" "$(dirname "${BASH_SOURCE[0]}")/clips.py")

sound_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# hear RECORDING FROM SECONDS KEY...: waits for one of the voice keys to be
# heard at or after byte FROM (which may lie ahead of the recording's end),
# or anywhere in the file should it be begun anew while waiting. HEARD is
# the key, HEARD_AT and HEARD_END the bytes where it begins and where it
# ends if played out.
HEARD="" HEARD_AT=0 HEARD_END=0
hear() {
  local file=$1 from=$2 limit=$(( $(now_ms) + $3 * 1000 )) poll=$(( $3 > 0 ? 1 : 0 ))
  local line size seen
  shift 3
  seen=$(sound_size "$file")
  while true; do
    size=$(sound_size "$file")
    (( size < seen )) && from=0
    seen=$size
    if line=$("${CLIPS[@]}" wait "$file" "$WAVS" "$from" "$poll" "$@"); then
      # shellcheck disable=SC2034  # read by the scripts
      read -r HEARD_AT HEARD_END HEARD <<<"$line"
      return 0
    fi
    (( $(now_ms) > limit )) && return 1
  done
}

# --- the browser ------------------------------------------------------------

# browser_stand_in: an xdg-open in $OUT/bin (the game is given it first on
# its PATH) that writes the arguments it was called with, one per line,
# into $XDG_OPEN_RECORD.
browser_stand_in() {
  mkdir -p "$OUT/bin"
  cat >"$OUT/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done >"$XDG_OPEN_RECORD.part"
mv "$XDG_OPEN_RECORD.part" "$XDG_OPEN_RECORD"
SCRIPT
  chmod +x "$OUT/bin/xdg-open"
  export XDG_OPEN_RECORD=$OUT/xdg-open.args
}

# --- a real sound server ----------------------------------------------------

# A private PulseAudio server whose one output is a pipe sink at the game's
# own format (16-bit mono 22050 Hz), timed by the system clock as a sound
# card would be, so that what the game plays comes out of the pipe sample
# for sample. Clients reach it through PULSE_SERVER; it reads no
# configuration of the machine and keeps its files in $OUT/pulse.
PULSE_DIR="" PULSE_PID="" RECORD_PID=""
PULSE_FORMAT="rate=22050 channels=1 format=s16le use_system_clock_for_timing=yes"
start_pulse() {
  PULSE_DIR=${PULSE_DIR:-$OUT/pulse}
  mkdir -p "$PULSE_DIR/home"
  chmod 700 "$PULSE_DIR"
  rm -f "$PULSE_DIR/native" "$PULSE_DIR/sink"
  export PULSE_SERVER=unix:$PULSE_DIR/native
  HOME=$PULSE_DIR/home XDG_RUNTIME_DIR=$PULSE_DIR XDG_CONFIG_HOME=$PULSE_DIR/home \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading \
    --log-target=stderr --log-level=${PULSE_LOG_LEVEL:-error} \
    -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    -L "module-pipe-sink sink_name=zentrovik file=$PULSE_DIR/sink $PULSE_FORMAT" \
    >>"$OUT/pulse.log" 2>&1 &
  PULSE_PID=$!
  track "$PULSE_PID"
  pulse_answers() { pactl info >/dev/null 2>&1 && [ -p "$PULSE_DIR/sink" ]; }
  wait_until 20 pulse_answers || { fail "the PulseAudio server did not start"; exit 1; }
  # A server on a sound card runs its card's thread in real time; the pipe
  # sink does not ask for that itself.
  local thread
  for thread in /proc/"$PULSE_PID"/task/*; do
    chrt -r -p 5 "${thread##*/}" >/dev/null 2>&1 || true
  done
  log "PulseAudio runs ($PULSE_PID)"
}

# stop_pulse: ends the server at once, as a crash of it would.
stop_pulse() {
  kill -KILL "$PULSE_PID" 2>/dev/null
  wait "$PULSE_PID" 2>/dev/null
  stop_recording
  log "PulseAudio stopped"
}

# record_pulse FILE: records what the server plays, raw, into FILE.
record_pulse() {
  cat "$PULSE_DIR/sink" >"$1" &
  RECORD_PID=$!
  track "$RECORD_PID"
}

stop_recording() {
  [ -n "$RECORD_PID" ] && { kill "$RECORD_PID" 2>/dev/null; wait "$RECORD_PID" 2>/dev/null; }
  RECORD_PID=""
}

# --- the lesson's grid ------------------------------------------------------

# jar_point K: the middle of jar K's cell of the 3x3 grid, in scene pixels.
jar_point() {
  awk -v k="$1" '$1 == k { print $2, $3; found = 1 } END { exit !found }' \
    "$ZENTROVIK_SOURCE_DIR/tests/jar-centres.txt"
}

# --- the reviewed pictures ----------------------------------------------------
GOLDEN_DIR=$ZENTROVIK_SOURCE_DIR/tests/golden

# golden_frame NAME FILE: the reviewed reference of frame NAME
# (tests/golden/manifest.txt: the frame it is based on, then the pieces laid
# over it), put together in FILE.
golden_frame() {
  local name=$1 file=$2 line base piece x y
  line=$(awk -v n="$name" '$1 == n { print; exit }' "$GOLDEN_DIR/manifest.txt")
  [ -n "$line" ] || { log "no reference frame '$name'"; return 1; }
  set -- $line
  base=$2
  shift 2
  if [ "$base" = - ]; then
    convert "$GOLDEN_DIR/$1" -alpha off "$file" || return 1
    shift 3
  else
    golden_frame "$base" "$file" || return 1
  fi
  while (( $# >= 3 )); do
    piece=$1 x=$2 y=$3
    shift 3
    convert "$file" "$GOLDEN_DIR/$piece" -geometry "+$x+$y" -composite -alpha off "$file" || return 1
  done
}

# menu_frame ROW: the reference frame of the menu with ROW highlighted.
menu_frame() {
  local names=(TheTitle LessonOne LessonTwo LessonThree TheWebSite Exit)
  echo "MenuWith${names[$1]}Highlighted"
}

# expect_golden SHOT NAME: the screenshot SHOT shows frame NAME exactly as
# reviewed; beside SHOT go the reference and, on a difference, a picture of it.
expect_golden() {
  local shot=$1 name=$2 reference=${1%.png}.expected.png n
  if ! golden_frame "$name" "$reference"; then
    fail "the reference frame $name could not be put together"
    return
  fi
  n=$(compare -metric AE "$shot" "$reference" "${shot%.png}.diff.png" 2>&1 >/dev/null)
  n=${n%% *}
  if [ "$n" = 0 ]; then
    rm -f "${shot%.png}.diff.png"
    pass "$(basename "$shot") shows $name as reviewed"
  else
    fail "$(basename "$shot") differs from the reviewed $name in ${n} pixels (see ${shot%.png}.diff.png)"
  fi
}
