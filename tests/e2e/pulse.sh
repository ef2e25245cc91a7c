# The game's speech through a real sound server: a private PulseAudio
# server whose sink writes what it plays to a pipe, which is recorded. The introduction of
# lesson 1 is heard once on a quiet machine and once with both cores kept
# busy by a background load; every clip of it must play whole, with no gap
# inside. Then the server is stopped in the middle of a phrase and started
# again: the lesson goes on in silence, and the next phrase is heard.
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

# hear_in_order RECORDING KEY...: hears each key after the one before.
hear_in_order() {
  local file=$1 from=0 key
  shift
  for key in "$@"; do
    if ! hear "$file" "$from" 15 "$key"; then
      require_game "waiting for '$key'"
      fail "'$key' is not heard within 15 s"
      return 1
    fi
    from=$(( HEARD_AT + 2 ))
  done
}

# played_out RECORDING: the recording reaches past the end of the clip
# heard last.
played_out() { (( $(sound_size "$1") > HEARD_END + 22050 )); }

# whole_clips WHAT RECORDING COUNT [TRIES]: at least COUNT clips are in
# the recording, each whole and without a gap. With TRIES, a recording
# with a gap is only logged: the caller tries again.
whole_clips() {
  local what=$1 file=$2 count=$3 tries=${4:-} report=$OUT/$(basename "$2" .raw)-clips.txt heard
  "${CLIPS[@]}" whole "$file" "$WAVS" >"$report"
  local status=$?
  sed 's/^/    /' "$report"
  heard=$(awk '$1 == "clips" { print $2 }' "$report")
  if [ -n "$tries" ] && [ "$status" != 0 ]; then
    log "$what: a clip was not heard whole; once more"
    return 1
  fi
  check "$what: every clip plays whole, with no gap inside" [ "$status" = 0 ]
  check "$what: $count clips or more are heard (${heard:-0})" [ "${heard:-0}" -ge "$count" ]
}

# introduction NAME: hears the introduction of lesson 1 into
# NAME-first.raw, and where a clip has a gap, into NAME-second.raw. A gap
# is judged on a second hearing: a virtual machine may wake an idle
# core 20 ms late (an 11 ms sleep was seen to take 30 ms on the machines
# these tests run on), and a gap that the machine made once is not the
# game's. A gap in both hearings is.
introduction() {
  local try
  for try in first second; do
    local file=$OUT/$1-$try.raw
    record_pulse "$file"
    open_lesson
    if hear_in_order "$file" "${INTRODUCTION[@]}"; then
      pass "$1: the introduction is heard through the sound server"
      wait_until 5 played_out "$file" || fail "$1: the recording stops"
    fi
    stop_game
    stop_recording
    if [ "$try" = first ]; then
      whole_clips "$1" "$file" ${#INTRODUCTION[@]} tries && return
    else
      whole_clips "$1 (heard again)" "$file" ${#INTRODUCTION[@]}
    fi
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
BEFORE=$OUT/before-restart.raw
AFTER=$OUT/after-restart.raw
record_pulse "$BEFORE"
open_lesson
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
      pass "the lesson goes on to the end of its introduction"
      wait_until 5 played_out "$AFTER" || fail "the recording stops"
    fi
  else
    require_game "after the restart"
    fail "nothing is heard within 15 s of the server coming back"
  fi
fi
check "the game still runs" game_running
"$XCLOSE" "$LESSON"
MENU=$(wait_window "$MENU_CAPTION" 5) && "$XCLOSE" "$MENU"
expect_exit "the menu's close box" 0 10
stop_recording
whole_clips "after the restart" "$AFTER" 3
