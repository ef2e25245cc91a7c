# A lesson under a storm of input, and windows closed while the lesson
# speaks: a thousand clicks and pointer moves as fast as they come, watched
# for the game's threads and memory, after which the lesson must still run
# to its end; a lesson window closed in the middle of a phrase, and the
# program ended from the menu in the middle of one. Sanitizer builds of the
# game run this too: any report of theirs fails it.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"

BURST=1000          # clicks, each after a move
MAX_THREADS=16
MAX_GROWTH_KB=6144  # resident memory, from before the burst to after it

e2e_begin stress
start_xvfb

SOUND=$OUT/sound.raw
PLAIN=$OUT/menu-plain.png

# status_field NAME: a field of the game's /proc status (kB for memory).
status_field() { awk -v f="$1:" '$1 == f { print $2 }' "/proc/$GAME_PID/status" 2>/dev/null; }

# A sanitizer build keeps freed memory aside for a while and has threads of
# its own, so its memory is only reported, not bounded.
SANITIZED=""
if grep -qaE '__(asan|tsan)_init' "$ZENTROVIK"; then
  SANITIZED=1
  log "the game is a sanitizer build"
fi

# choose_jar K: moves off jar K, onto it and a little on it, and clicks.
choose_jar() {
  local x y
  read -r x y < <(jar_point "$1")
  point "$LESSON" 120 320
  point "$LESSON" "$x" "$y"
  point "$LESSON" $(( x + 4 )) $(( y + 3 ))
  xdotool click 1
}

# open_lesson WHAT: a click on the lesson 1 row; LESSON is its window.
open_lesson() {
  click_at "$MENU" 150 90
  if LESSON=$(wait_window "$LESSON_CAPTION" 10); then
    pass "$1: lesson 1 opens"
  else
    fail "$1: lesson 1 does not open"
    exit 1
  fi
}

# expect_menu_back WHAT: the lesson window is gone and the menu shown.
expect_menu_back() {
  check "$1: the lesson window goes" wait_until 10 no_window_viewable_by_name "$LESSON_CAPTION"
  if MENU=$(wait_window "$MENU_CAPTION" 10); then
    pass "$1: the menu comes back"
  else
    fail "$1: the menu does not come back"
    exit 1
  fi
  require_game "$1"
}

open_menu "$ZENTROVIK" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SOUND"
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"

# --- a burst of clicks and moves --------------------------------------------
open_lesson "burst"
# The introduction is cut short once it named its first digit, so that the
# burst falls on the free choice of jars.
hear "$SOUND" 0 20 figure || fail "burst: 'figure' not heard within 20 s"
click_at "$LESSON" 400 330
hear "$SOUND" "$HEARD_END" 15 letspress || fail "burst: 'letspress' not heard within 15 s"
threads_before=$(status_field Threads)
rss_before=$(status_field VmRSS)
log "before the burst: $threads_before threads, $rss_before kB resident"

# Jars, the empty grid cells, the sides and the header; never the exit
# button (x > 740, y < 60). Fixed seed: the same storm every run.
RANDOM=7
read -r gx gy _ _ < <(geometry "$LESSON")
spots=("294 170" "400 170" "506 170" "300 100" "520 240" "294 330" "506 490"
  "60 300" "740 580" "120 30" "700 70" "400 560" "5 5" "790 300")
commands=()
for (( i = 0; i < BURST; i++ )); do
  read -r x y <<<"${spots[RANDOM % ${#spots[@]}]}"
  x=$(( x + RANDOM % 9 - 4 )) y=$(( y + RANDOM % 9 - 4 ))
  (( x < 0 )) && x=0
  (( y < 0 )) && y=0
  commands+=(mousemove "$(( gx + x ))" "$(( gy + y ))" mousedown 1 mouseup 1)
done
burst_started=$(now_ms)
xdotool "${commands[@]}" &
burst_pid=$!
track "$burst_pid"

# Sampled while the burst lasts.
max_threads=$threads_before max_rss=$rss_before samples=0
sample() {
  local t r
  t=$(status_field Threads) r=$(status_field VmRSS)
  [[ -n $t && -n $r ]] || return 0
  samples=$(( samples + 1 ))
  (( t > max_threads )) && max_threads=$t
  (( r > max_rss )) && max_rss=$r
  return 0
}
burst_over() { sample; require_game "during the burst"; ! alive "$burst_pid"; }
if wait_until 120 burst_over; then
  wait "$burst_pid"
  check "the burst of $BURST clicks is delivered" [ $? = 0 ]
else
  fail "the burst of $BURST clicks took more than 120 s"
fi
burst_ms=$(( $(now_ms) - burst_started ))
log "burst: $BURST clicks in $(seconds "$burst_ms") s; $samples samples, at most $max_threads threads, $max_rss kB"
check "the game lives through the burst" game_running
check "at most $MAX_THREADS threads during the burst (saw $max_threads)" [ "$max_threads" -le "$MAX_THREADS" ]

# Settled: two readings a second apart agree within 256 kB.
last_rss=$(status_field VmRSS) last_read=$(now_ms)
rss_settled() {
  sample
  (( $(now_ms) - last_read >= 1000 )) || return 1
  local r
  r=$(status_field VmRSS)
  (( ${r:-0} - last_rss < 256 && last_rss - ${r:-0} < 256 )) && return 0
  last_rss=$r last_read=$(now_ms)
  return 1
}
# Memory still growing once the clicks have been answered is a leak: it is
# given a second 20 s to settle, then fails (a sanitizer build's memory is
# only reported; LeakSanitizer judges its leaks at the end).
settle_started=$(now_ms)
if wait_until 20 rss_settled; then
  log "memory settled $(seconds $(( $(now_ms) - settle_started ))) s after the burst"
else
  log "memory still moving 20 s after the burst ($last_rss kB); measured for 20 s more"
  rss_moving_from=$last_rss
  if wait_until 20 rss_settled; then
    log "memory settled $(seconds $(( $(now_ms) - settle_started ))) s after the burst"
  elif [[ -n $SANITIZED ]]; then
    log "sanitizer build: memory still moving 40 s after the burst ($rss_moving_from to $last_rss kB)"
  else
    fail "memory still moving 40 s after the burst ($rss_moving_from to $last_rss kB in the last 20 s)"
  fi
fi
rss_after=$(status_field VmRSS)
growth=$(( rss_after - rss_before ))
log "after the burst: $(status_field Threads) threads, $rss_after kB resident ($growth kB more)"
if [[ -n $SANITIZED ]]; then
  log "sanitizer build: memory growth not bounded"
else
  check "resident memory grows by less than $MAX_GROWTH_KB kB (grew $growth kB)" \
    [ "$growth" -lt "$MAX_GROWTH_KB" ]
fi

# --- the lesson still runs to its end ----------------------------------------
# Jars are chosen one after another until the prize is announced, after the
# last question; then the window must close by itself. (The clicks stop
# there: the menu comes back where the lesson's jars are.)
prize_heard() { hear "$SOUND" 0 0 prize; }
jar=0 chosen=0
lesson_ended=0
limit=$(( $(now_ms) + 240000 ))
while (( $(now_ms) < limit )); do
  require_game "driving the lesson"
  sample
  if prize_heard; then
    lesson_ended=1
    break
  fi
  jar=$(( jar % 3 + 1 ))
  choose_jar "$jar"
  chosen=$(( chosen + 1 ))
  # Paced by the lesson's one-second ticks.
  wait_until 1 prize_heard && { lesson_ended=1; break; }
done
log "$chosen jars clicked after the burst"
check "at most $MAX_THREADS threads for the rest of the lesson (saw $max_threads)" \
  [ "$max_threads" -le "$MAX_THREADS" ]
check "after the burst the lesson reaches its prize" [ "$lesson_ended" = 1 ]
point "$LESSON" 790 590
if wait_until 60 no_window_viewable_by_name "$LESSON_CAPTION"; then
  pass "the lesson window closes by itself after the burst"
else
  fail "the lesson window is still open 60 s after the prize"
  exit 1
fi
expect_menu_back "the end of the lesson"
log "the burst and the rest of the lesson took $(seconds $(( $(now_ms) - burst_started ))) s"

# --- a lesson window closed while a phrase is spoken ------------------------
# Its first frame is kept, to tell that the next lesson starts afresh.
mark=$(sound_size "$SOUND")
open_lesson "closed mid-phrase"
settled_shot "$LESSON" "$OUT/lesson-start.png"
if hear "$SOUND" "$mark" 15 start0; then
  speaking_until=$HEARD_END
  "$XCLOSE" "$LESSON" || fail "xclose could not ask the lesson window to close"
  closed_at=$(sound_size "$SOUND")
  check "the lesson window is closed in the middle of 'start0'" [ "$closed_at" -lt "$speaking_until" ]
else
  fail "closed mid-phrase: 'start0' not heard within 15 s"
  "$XCLOSE" "$LESSON"
fi
expect_menu_back "closing the lesson window mid-phrase"

# A new lesson starts from its beginning.
mark=$(sound_size "$SOUND")
open_lesson "the next lesson"
settled_shot "$LESSON" "$OUT/lesson-restart.png"
check "the next lesson shows the first frame of a lesson" \
  same_picture "$OUT/lesson-start.png" "$OUT/lesson-restart.png" 30
if hear "$SOUND" "$mark" 15 start0 figure item1; then
  check "the next lesson begins with 'start0' (heard '$HEARD')" [ "$HEARD" = start0 ]
  if hear "$SOUND" "$HEARD_END" 15 figure && hear "$SOUND" "$HEARD_END" 10 item1; then
    pass "the next lesson goes on to name its first jar"
  else
    fail "the next lesson does not name its first jar"
  fi
else
  fail "the next lesson says nothing within 15 s"
fi
"$XCLOSE" "$LESSON"
expect_menu_back "closing the next lesson"

# --- the program ended while a phrase is spoken ------------------------------
# A lesson is left as soon as its "start0" is heard; the phrase goes on over
# the menu, whose close box then ends the program.
mark=$(sound_size "$SOUND")
open_lesson "the last lesson"
if hear "$SOUND" "$mark" 15 start0; then
  speaking_until=$HEARD_END
  "$XCLOSE" "$LESSON"
  MENU=$(wait_window "$MENU_CAPTION" 10) || { fail "the last lesson: no menu"; exit 1; }
  asked=$(now_ms)
  "$XCLOSE" "$MENU" || fail "xclose could not ask the menu to close"
  closed_at=$(sound_size "$SOUND")
  check "the menu is closed in the middle of 'start0'" [ "$closed_at" -lt "$speaking_until" ]
  if wait_game_exit 5; then
    took=$(( $(now_ms) - asked ))
    log "the program ended $took ms after the menu was asked to close, status $GAME_STATUS"
    check "ended mid-phrase: exit status 0" [ "$GAME_STATUS" = 0 ]
    check "ended mid-phrase: the program is gone within 1 s (took $took ms)" [ "$took" -le 1000 ]
  else
    fail "ended mid-phrase: the program still runs 5 s after the menu was asked to close"
  fi
else
  fail "the last lesson: 'start0' not heard within 15 s"
fi
check_clean_stderr "the whole run"
