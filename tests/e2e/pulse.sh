# The game's speech through a real sound server: a private PulseAudio
# server whose sink writes what it plays to a pipe, which is recorded. The
# introduction of lesson 1 is heard once on a quiet machine and once with
# both cores kept busy by a background load; every clip of it must play
# whole, with no gap inside. Then the server is stopped in the middle of a
# phrase and started again: the lesson goes on in silence, and the next
# phrase is heard.
#
# The game's sound thread answers the server within about 23 ms. A virtual
# machine may stop a core for longer than that (an 11 ms sleep was seen to
# take 30 ms here in a quiet hour, 43 ms in a busy one), which leaves a gap
# in any sound written this close to its playing. So a sleeper on each
# core, at the sound thread's priority, watches the machine while the sound
# is heard and notes each stall at its place in the recording (the
# recording's length when it woke). Every fault of the sound (a gap, a cut,
# a word not heard, nothing heard after the restart) is placed in the
# recording's own clock: one far from every stall fails at once; one near a
# stall (clips.py's STALL_REACH, 0.2 s of sound) is the machine's, and the
# hearing is made again, up to three times; a fault near a stall in all
# three fails as well.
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
# MISSED names the first one not heard within 15 s, MISSED_AFTER the byte
# where the word before it ended (where it was due).
hear_in_order() {
  local file=$1 from=0 key
  shift
  MISSED="" MISSED_AFTER=0
  for key in "$@"; do
    if ! hear "$file" "$from" 15 "$key"; then
      require_game "waiting for '$key'"
      MISSED=$key
      return 1
    fi
    from=$(( HEARD_AT + 2 )) MISSED_AFTER=$HEARD_END
  done
}

# played_out RECORDING: the recording reaches past the end of the clip
# heard last.
played_out() { (( $(sound_size "$1") > HEARD_END + 22050 )); }

# A wake-up this late, on any core, is a stall of the machine's own.
STALL_MS=15
# The same reach as clips.py's STALL_REACH, for the faults judged here.
STALL_REACH=0.2
PROBE_PIDS=()
# watch_machine FILE RECORDING: one sleeper per core writes each late
# wake-up as "SECOND LATE-MS", SECOND being the recording's length (in
# seconds of sound) when it woke.
watch_machine() {
  : >"$1"
  local cpu
  for cpu in $(seq 0 $(( $(nproc) - 1 ))); do
    taskset -c "$cpu" nice -n -20 "$PYTHON" -c '
import os, sys, time
period, limit = 0.011, float(sys.argv[2]) / 1000
with open(sys.argv[1], "a", buffering=1) as out:
    last = time.monotonic()
    while True:
        time.sleep(period)
        now = time.monotonic()
        if now - last - period > limit:
            try:
                second = os.path.getsize(sys.argv[3]) / 44100
            except OSError:
                second = 0
            out.write("%.3f %.0f\n" % (second, 1000 * (now - last - period)))
        last = now
' "$1" "$STALL_MS" "$2" 2>/dev/null &
    PROBE_PIDS+=("$!")
    track "$!"
  done
}

# unwatch_machine FILE: ends the sleepers; STALLS is what they saw ("" for
# nothing, else "N times, up to M ms").
unwatch_machine() {
  if (( ${#PROBE_PIDS[@]} )); then
    kill "${PROBE_PIDS[@]}" 2>/dev/null
    wait "${PROBE_PIDS[@]}" 2>/dev/null
  fi
  PROBE_PIDS=()
  STALLS=""
  if [ -s "$1" ]; then
    STALLS="$(wc -l <"$1") times, up to $(sort -n -k2 "$1" | tail -n 1 | cut -d' ' -f2) ms"
  fi
}

# stall_near STALLS SECOND: a stall in the file lies near that second of
# its recording (see clips.py).
stall_near() {
  awk -v at="$2" -v reach="$STALL_REACH" \
    '$1 - $2 / 1000 - reach <= at && at <= $1 + reach { found = 1 } END { exit !found }' "$1"
}

# A hearing's faults: FAULTS those far from every stall, EXCUSED those near
# one; each "WHAT: TEXT".
FAULTS=() EXCUSED=()
# fault_at STALLS SECOND TEXT: a fault at that second of the recording.
fault_at() {
  if stall_near "$1" "$2"; then
    EXCUSED+=("$3 (at $2 s of sound, near a stall)")
  else
    FAULTS+=("$3 (at $2 s of sound, far from any stall)")
  fi
}

# whole RECORDING COUNT STALLS: WHOLE_REPORT tells of each clip; a gap or
# cut goes to FAULTS or EXCUSED by where it lies, and fewer than COUNT
# clips heard to FAULTS.
whole() {
  local report=$OUT/$(basename "$1" .raw)-clips.txt
  "${CLIPS[@]}" whole "$1" "$WAVS" --stalls "$3" >"$report"
  WHOLE_STATUS=$?
  WHOLE_REPORT=$(sed 's/^/    /' "$report")
  HEARD_CLIPS=$(awk '$1 == "clips" { print $2 }' "$report")
  local line
  while read -r line; do
    if [[ $line == *"near a stall"* ]]; then EXCUSED+=("$line"); else FAULTS+=("$line (far from any stall)"); fi
  done < <(grep -E 'GAP|CUT' "$report")
  (( WHOLE_STATUS == 0 || WHOLE_STATUS == 3 || ${#FAULTS[@]} )) || FAULTS+=("the clips could not be judged (status $WHOLE_STATUS)")
  [ "${HEARD_CLIPS:-0}" -ge "$2" ] || FAULTS+=("only ${HEARD_CLIPS:-0} clips of $2 are heard")
}

# second_of BYTES: the recording's second at that byte.
second_of() { awk -v b="$1" 'BEGIN { printf "%.3f", b / 44100 }'; }

# verdict WHAT TRY: for the hearing's faults, 0 (none), 1 (one far from
# every stall, or near one in the third try: failed) or 2 (each near a
# stall: to be heard again); each fault is failed or logged.
verdict() {
  local what=$1 f
  echo "$WHOLE_REPORT"
  [ -n "$STALLS" ] && log "$what: the machine stalled ($STALLS)"
  if (( ${#FAULTS[@]} )); then
    for f in "${FAULTS[@]}"; do fail "$what: $f"; done
    for f in "${EXCUSED[@]}"; do log "$what: also $f"; done
    return 1
  fi
  if (( ${#EXCUSED[@]} )); then
    for f in "${EXCUSED[@]}"; do log "$what: $f: heard again"; done
    if (( $2 == 3 )); then
      fail "$what: a fault lay near a stall of the machine in each of 3 hearings"
      return 1
    fi
    return 2
  fi
  return 0
}

# introduction NAME: hears the introduction of lesson 1 into NAME-1.raw,
# and again into NAME-2.raw and NAME-3.raw when a fault lies near a stall.
introduction() {
  local try file stalls status
  for try in 1 2 3; do
    file=$OUT/$1-$try.raw
    stalls=$OUT/$1-$try-stalls.txt
    FAULTS=() EXCUSED=()
    watch_machine "$stalls" "$file"
    record_pulse "$file"
    open_lesson
    if hear_in_order "$file" "${INTRODUCTION[@]}"; then
      wait_until 5 played_out "$file" ||
        fault_at "$stalls" "$(second_of "$(sound_size "$file")")" "the recording stops"
    else
      fault_at "$stalls" "$(second_of "$MISSED_AFTER")" "'$MISSED' is not heard within 15 s"
    fi
    stop_game
    stop_recording
    unwatch_machine "$stalls"
    whole "$file" ${#INTRODUCTION[@]} "$stalls"
    verdict "$1 (hearing $try)" "$try"
    status=$?
    if (( status == 0 )); then
      pass "$1: the introduction is heard through the sound server, ${HEARD_CLIPS} clips, each whole"
      return
    fi
    (( status == 1 )) && return
  done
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
# restart TRY: the server is stopped as "figure" of "figure 1" begins and
# started again; the lesson must go on, and its next words be heard whole.
restart() {
  local before=$OUT/before-restart-$1.raw after=$OUT/after-restart-$1.raw
  local before_stalls=$OUT/before-restart-$1-stalls.txt after_stalls=$OUT/after-restart-$1-stalls.txt
  local what="after the restart (hearing $1)" status watched=$before_stalls
  FAULTS=() EXCUSED=() WHOLE_REPORT="" STALLS=""
  watch_machine "$before_stalls" "$before"
  record_pulse "$before"
  open_lesson
  if hear_in_order "$before" start0 figure; then
    stop_pulse
    unwatch_machine "$before_stalls"
    watched=$after_stalls
    watch_machine "$after_stalls" "$after"
    sleep 1
    check "the game runs on without its sound server" game_running
    start_pulse
    record_pulse "$after"
    if hear "$after" 0 15 item1 figure item2; then
      log "after the server came back, '$HEARD' is heard"
      if hear_in_order "$after" letspress; then
        wait_until 5 played_out "$after" ||
          fault_at "$after_stalls" "$(second_of "$(sound_size "$after")")" "the recording stops"
      else
        fault_at "$after_stalls" "$(second_of "$HEARD_END")" \
          "'$MISSED' is not heard within 15 s of the restart"
      fi
    else
      require_game "after the restart"
      fault_at "$after_stalls" 0 "nothing is heard within 15 s of the server coming back"
    fi
  else
    fault_at "$before_stalls" "$(second_of "$MISSED_AFTER")" \
      "before the restart: '$MISSED' is not heard within 15 s"
  fi
  check "the game still runs" game_running
  "$XCLOSE" "$LESSON"
  MENU=$(wait_window "$MENU_CAPTION" 5) && "$XCLOSE" "$MENU"
  expect_exit "the menu's close box" 0 10
  stop_recording
  unwatch_machine "$watched"
  # The clips after the restart (the first may have been begun before it).
  [ -f "$after" ] && whole "$after" 3 "$after_stalls"
  verdict "$what" "$1"
  status=$?
  (( status == 0 )) && pass "after the restart the lesson goes on to the end of its introduction, each clip whole"
  return $status
}
for try in 1 2 3; do
  restart "$try"
  (( $? == 2 )) || break
done
