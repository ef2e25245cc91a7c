# The game's speech through a real sound server: a private PulseAudio
# server whose sink writes what it plays to a pipe, which is recorded. The introduction of
# lesson 1 is heard once on a quiet machine and once with both cores kept
# busy by a background load; every clip of it must play whole, with no gap
# inside. Then the server is stopped in the middle of a phrase and started
# again: the lesson goes on in silence, and the next phrase is heard.
#
# The game's sound thread answers the server within about 23 ms. A virtual
# machine may stop a core for longer than that (an 11 ms sleep was seen to
# take 30 ms here in a quiet hour, 43 ms in a busy one), which leaves a gap
# in any sound written this close to its playing. So a sleeper on each
# core, at the sound thread's priority, watches the machine while the sound
# is heard: a gap while the machine kept time is the game's and fails; a
# hearing in which the machine itself stalled is heard again, up to three
# times.
source "$(dirname "$0")/lib.sh"

LOAD_SECONDS=100
INTRODUCTION=(start0 figure item1 figure item2 figure item3 letspress)

e2e_begin pulse
start_xvfb
start_pulse

GAME_ENV=(SDL_AUDIODRIVER=pulseaudio)

# open_lesson: starts the game and opens lesson 1.
open_lesson() {
  open_menu "$ZENTROVIK" "${GAME_ENV[@]}"
  click_at "$MENU" 150 90
  LESSON=$(wait_window "$LESSON_CAPTION" 10) || { fail "lesson 1 does not open"; exit 1; }
}

# hear_in_order RECORDING KEY...: hears each key after the one before;
# MISSED names the first one not heard within 15 s.
hear_in_order() {
  local file=$1 from=0 key
  shift
  MISSED=""
  for key in "$@"; do
    if ! hear "$file" "$from" 15 "$key"; then
      require_game "waiting for '$key'"
      MISSED=$key
      return 1
    fi
    from=$(( HEARD_AT + 2 ))
  done
}

# played_out RECORDING: the recording reaches past the end of the clip
# heard last.
played_out() { (( $(sound_size "$1") > HEARD_END + 22050 )); }

# A wake-up this late, on any core, is a stall of the machine's own.
STALL_MS=15
PROBE_PIDS=()
# watch_machine FILE: one sleeper per core writes each late wake-up, in ms.
watch_machine() {
  : >"$1"
  local cpu
  for cpu in $(seq 0 $(( $(nproc) - 1 ))); do
    taskset -c "$cpu" nice -n -20 "$PYTHON" -c '
import sys, time
period, limit = 0.011, float(sys.argv[2]) / 1000
with open(sys.argv[1], "a", buffering=1) as out:
    last = time.monotonic()
    while True:
        time.sleep(period)
        now = time.monotonic()
        if now - last - period > limit:
            out.write("%.0f\n" % (1000 * (now - last - period)))
        last = now
' "$1" "$STALL_MS" 2>/dev/null &
    PROBE_PIDS+=("$!")
    track "$!"
  done
}

# unwatch_machine FILE: ends the sleepers; STALLS is what they saw ("" for
# nothing, else "N times, up to M ms").
unwatch_machine() {
  kill "${PROBE_PIDS[@]}" 2>/dev/null
  wait "${PROBE_PIDS[@]}" 2>/dev/null
  PROBE_PIDS=()
  STALLS=""
  if [ -s "$1" ]; then
    STALLS="$(wc -l <"$1") times, up to $(sort -n "$1" | tail -n 1) ms"
  fi
}

# whole RECORDING COUNT: WHOLE_REPORT tells of each clip; true when at
# least COUNT clips are heard, each whole and without a gap.
whole() {
  local report=$OUT/$(basename "$1" .raw)-clips.txt
  "${CLIPS[@]}" whole "$1" "$WAVS" >"$report"
  WHOLE_STATUS=$?
  WHOLE_REPORT=$(sed 's/^/    /' "$report")
  HEARD_CLIPS=$(awk '$1 == "clips" { print $2 }' "$report")
  [ "$WHOLE_STATUS" = 0 ] && [ "${HEARD_CLIPS:-0}" -ge "$2" ]
}

# judge WHAT COUNT: the checks on the hearing last looked at by whole.
judge() {
  echo "$WHOLE_REPORT"
  check "$1: every clip plays whole, with no gap inside" [ "$WHOLE_STATUS" = 0 ]
  check "$1: $2 clips or more are heard (${HEARD_CLIPS:-0})" [ "${HEARD_CLIPS:-0}" -ge "$2" ]
}

# introduction NAME: hears the introduction of lesson 1 into NAME-1.raw,
# and again into NAME-2.raw and NAME-3.raw while the machine stalls.
introduction() {
  local try file heard intact
  for try in 1 2 3; do
    file=$OUT/$1-$try.raw
    watch_machine "$OUT/$1-$try-stalls.txt"
    record_pulse "$file"
    open_lesson
    heard=yes
    if hear_in_order "$file" "${INTRODUCTION[@]}"; then
      wait_until 5 played_out "$file" || heard="the recording stops"
    else
      heard="'$MISSED' is not heard within 15 s"
    fi
    stop_game
    stop_recording
    unwatch_machine "$OUT/$1-$try-stalls.txt"
    intact=yes
    whole "$file" ${#INTRODUCTION[@]} || intact=no
    if [ -z "$STALLS" ] || { [ "$heard" = yes ] && [ "$intact" = yes ]; }; then
      [ -n "$STALLS" ] && log "$1: the machine stalled ($STALLS), yet every clip was heard whole"
      if [ "$heard" = yes ]; then pass "$1: the introduction is heard through the sound server"; else fail "$1: $heard"; fi
      judge "$1" ${#INTRODUCTION[@]}
      return
    fi
    echo "$WHOLE_REPORT"
    log "$1: the machine itself stalled ($STALLS) while it was heard: not judged; once more"
  done
  log "SKIP: $1: the machine stalled in every hearing, and the sound is not judged"
}

# --- a quiet machine --------------------------------------------------------
introduction idle

# --- both cores busy ----------------------------------------------------------
# A background job of the usual kind: below the desktop's own priority.
LOAD_PIDS=()
for _ in $(seq "$(nproc)"); do
  nice -n 10 timeout "$LOAD_SECONDS" sh -c 'while :; do :; done' &
  LOAD_PIDS+=("$!")
  track "$!"
done
log "${#LOAD_PIDS[@]} busy loops at nice 10"
introduction loaded
kill "${LOAD_PIDS[@]}" 2>/dev/null
wait "${LOAD_PIDS[@]}" 2>/dev/null

# --- the sound server goes away and comes back ------------------------------
BEFORE=$OUT/before-restart.raw
AFTER=$OUT/after-restart.raw
watch_machine "$OUT/restart-stalls.txt"
record_pulse "$BEFORE"
open_lesson
ended=""
if hear_in_order "$BEFORE" start0 figure; then
  # "figure" of "figure 1" has just begun.
  stop_pulse
  sleep 1
  check "the game runs on without its sound server" game_running
  start_pulse
  record_pulse "$AFTER"
  if hear "$AFTER" 0 15 item1 figure item2; then
    pass "after the server came back, '$HEARD' is heard"
    if hear_in_order "$AFTER" letspress; then
      ended=yes
      wait_until 5 played_out "$AFTER" || fail "the recording stops"
    else
      ended="'$MISSED' is not heard within 15 s of the restart"
    fi
  else
    require_game "after the restart"
    fail "nothing is heard within 15 s of the server coming back"
  fi
else
  fail "before the restart: '$MISSED' is not heard within 15 s"
fi
check "the game still runs" game_running
"$XCLOSE" "$LESSON"
MENU=$(wait_window "$MENU_CAPTION" 5) && "$XCLOSE" "$MENU"
expect_exit "the menu's close box" 0 10
stop_recording
unwatch_machine "$OUT/restart-stalls.txt"
if [ -f "$AFTER" ] && { whole "$AFTER" 3 || [ -z "$STALLS" ]; }; then
  # Nothing heard after the restart is failed above already.
  case $ended in
    yes) pass "the lesson goes on to the end of its introduction" ;;
    "") ;;
    *) fail "$ended" ;;
  esac
  judge "after the restart" 3
elif [ -f "$AFTER" ]; then
  echo "$WHOLE_REPORT"
  log "SKIP: after the restart: the machine itself stalled ($STALLS), and the sound is not judged"
fi
