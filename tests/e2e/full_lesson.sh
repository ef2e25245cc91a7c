# A whole lesson 1, from the menu back to the menu, played like a child
# would: the introduction, three jars chosen and counted, the four quiz
# questions (two answered right, two wrong), the prize and the farewell.
# The sound is captured through SDL's disk audio driver; the voice clips
# heard in it are checked against the narration the lesson must speak, and
# each must play whole.
#
# With E2E_SOUND=pulse the sound goes through a private PulseAudio server
# instead, and with E2E_LOAD=1 both cores are kept busy by a background
# load for the whole lesson: what a family's busy computer would do to it.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"
CLIPS=("$PYTHON" "$(dirname "$0")/clips.py")
WAVS=$ZENTROVIK_SOURCE_DIR/assets/wav
BYTES_PER_SECOND=44100   # 16-bit mono at 22050 Hz

e2e_begin full_lesson
start_xvfb

SOUND=$OUT/sound.raw
EXPECTED=$OUT/expected-clips.txt
: >"$EXPECTED"
PLAIN=$OUT/menu-plain.png

# expect KEY...: voice keys the lesson must speak next.
expect() { printf '%s\n' "$@" >>"$EXPECTED"; }

# hear SECONDS KEY...: waits for one of the keys to be heard after the
# last clip waited for; HEARD is the key heard.
HEARD_FROM=0
HEARD=""
hear() {
  local seconds=$1 line offset _end
  shift
  if ! line=$("${CLIPS[@]}" wait "$SOUND" "$WAVS" "$HEARD_FROM" "$seconds" "$@"); then
    require_game "waiting for '$*'"
    fail "nothing of '$*' heard within $seconds s after $(( HEARD_FROM / BYTES_PER_SECOND )) s of sound"
    "${CLIPS[@]}" list "$SOUND" "$WAVS" >"$OUT/clips-heard.txt"
    shot "$LESSON" "$OUT/failed-scene.png"
    exit 1
  fi
  read -r offset _end HEARD <<<"$line"
  HEARD_FROM=$(( offset + 2 ))
  log "heard '$HEARD' at $(seconds $(( offset * 1000 / BYTES_PER_SECOND ))) s of sound"
}

# Each click on a jar as "SECOND KEY": the recording's second it was made
# at (its length just before the click: the phrase the click starts can
# only come after) and the clip that must answer it.
TAPS=$OUT/taps.txt
: >"$TAPS"
note_tap() {
  awk -v b="$(sound_size "$SOUND")" -v r=$BYTES_PER_SECOND -v k="$1" \
    'BEGIN { printf "%.3f %s\n", b / r, k }' >>"$TAPS"
}

# choose_jar K ANSWER: points at jar K of the 3x3 grid (after moving off it, since
# only a move in the current phase makes the jar the one under the pointer),
# moves a little on it, and clicks; the clip ANSWER must answer the click.
choose_jar() {
  local x=$(( 241 + 106 * (($1 - 1) % 3) + 53 )) y=$(( 90 + 160 * (($1 - 1) / 3) + 80 ))
  point "$LESSON" 120 320
  point "$LESSON" "$x" "$y"
  point "$LESSON" $(( x + 4 )) $(( y + 3 ))
  note_tap "$2"
  xdotool click 1
  log "clicked jar $1 at $(tail -n 1 "$TAPS" | cut -d' ' -f1) s of sound"
}

# counting K: what counting jar K says after it was named, up to the last.
counting() {
  local k
  for (( k = 1; k < $1; k++ )); do expect "${k}th"; done
  expect "item$1"
}

praise() { if (( $1 % 2 )); then echo molod; else echo umniza; fi; }
suffix() { if (( $1 == 3 || $1 == 4 )); then echo st34; else echo st56; fi; }

# --- the menu ---------------------------------------------------------------
if [ "${E2E_SOUND:-disk}" = pulse ]; then
  start_pulse
  record_pulse "$SOUND"
  GAME_SOUND=(SDL_AUDIODRIVER=pulseaudio)
else
  GAME_SOUND=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SOUND")
fi
if [ -n "${E2E_LOAD:-}" ]; then
  for _ in $(seq "$(nproc)"); do
    nice -n 10 timeout 400 sh -c 'while :; do :; done' &
    track "$!"
  done
  log "$(nproc) busy loops at nice 10"
fi
open_menu "$ZENTROVIK" "${GAME_SOUND[@]}"
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"
point "$MENU" 150 90
clicked_at=$(now_ms)
xdotool click 1
LESSON=$(wait_window "$LESSON_CAPTION" 10) || { fail "lesson 1 does not open"; exit 1; }
pass "a click on the lesson 1 row opens the lesson window"
# The sound device opens with the first phrase, so the recording may not
# exist yet.
size_at_open=$(stat -c %s "$SOUND" 2>/dev/null || echo 0)
time_at_open=$(now_ms)
settled_shot "$LESSON" "$OUT/01-lesson-start.png"

# --- introduction -----------------------------------------------------------
expect start0
for d in 1 2 3; do expect figure "$d" "item$d"; done
expect letspress
hear 10 start0
# The first word is due at the lesson's first one-second tick. Its wait is
# taken in the sound's clock as far as the recording reaches back: the time
# since the click less the sound recorded since the word began (the disk
# driver's file only begins with the first phrase). Late by more than a
# second, a child would notice.
first_word_ms=$(( $(now_ms) - clicked_at - ($(sound_size "$SOUND") - HEARD_FROM) * 1000 / BYTES_PER_SECOND ))
log "the first word began $first_word_ms ms after the click on the lesson row"
check "the lesson's first word is at most 1 s late for its tick, 1 s after the click (took $first_word_ms ms)" \
  [ "$first_word_ms" -le 2000 ]
for d in 1 2 3; do
  hear 15 figure
  hear 10 "item$d"
done
shot "$LESSON" "$OUT/02-introduction.png"
check "the introduction shows its digits and jars" \
  changed_picture "$OUT/01-lesson-start.png" "$OUT/02-introduction.png" 2000
hear 10 letspress

# --- free choice: jars 2, 3 and 1 ---------------------------------------
round=0
for jar in 2 3 1; do
  round=$(( round + 1 ))
  choose_jar "$jar" "item$jar"
  expect "item$jar" count figure "$jar"
  counting "$jar"
  expect "$(praise "$jar")"
  hear 15 figure
  shot "$LESSON" "$OUT/03-choice-$round-jar-$jar.png"
  if (( round < 3 )); then
    expect press
    hear 30 press
  fi
done
expect ask0
hear 20 ask0
hear 10 item1 item2 item3
target=${HEARD#item}
expect "item$target"
shot "$LESSON" "$OUT/04-quiz-1.png"

# --- quiz: four questions, the first and third answered right -------------
QUESTIONS=4
right=0
for (( q = 1; q <= QUESTIONS; q++ )); do
  if (( q % 2 )); then
    answer=$target
    right=$(( right + 1 ))
    judgement=true
  else
    answer=$(( target % 3 + 1 ))
    judgement=false
  fi
  log "question $q: asked for $target, answering $answer"
  choose_jar "$answer" count
  expect count
  counting "$answer"
  expect "$judgement"
  hear 20 true false
  check "question $q: the answer $answer to $target is judged '$judgement'" [ "$HEARD" = "$judgement" ]
  if (( q < QUESTIONS )); then
    expect ask0
    hear 10 ask0
    hear 10 item1 item2 item3
    new_target=${HEARD#item}
    check "question $((q + 1)) asks for another number than question $q" [ "$new_target" != "$target" ]
    target=$new_target
    expect "item$target"
    shot "$LESSON" "$OUT/05-quiz-$(( q + 1 )).png"
  fi
done
# Out of the way of the menu, which comes back where the lesson window is.
point "$LESSON" 790 590

# --- prize, star count, farewell -------------------------------------------
stars=$(( 3 + right ))
expect prize st34 count
for (( k = 1; k < stars; k++ )); do expect bonus "${k}th"; done
expect bonus "$stars" "$(suffix "$stars")"
expect congratulation prize "$stars" "$(suffix "$stars")"
expect molod
hear 20 prize
shot "$LESSON" "$OUT/06-prize.png"
hear 20 count
hear 10 1th
shot "$LESSON" "$OUT/07-star-count.png"
hear 30 congratulation
shot "$LESSON" "$OUT/08-congratulation.png"
hear 20 molod
shot "$LESSON" "$OUT/09-farewell.png"

if wait_until 10 no_window_viewable_by_name "$LESSON_CAPTION"; then
  pass "the lesson window closes by itself after the farewell"
else
  fail "the lesson window is still open 10 s after the farewell"
fi
size_at_close=$(stat -c %s "$SOUND")
time_at_close=$(now_ms)
if MENU=$(wait_window "$MENU_CAPTION" 5); then
  pass "the menu comes back"
  expect_lit "after the lesson" 1
  shot "$MENU" "$OUT/10-menu-after-lesson.png"
else
  fail "the menu does not come back"
fi
check "the program still runs" game_running
"$XCLOSE" "$MENU"
expect_exit "the menu's close box" 0 5

# --- the sound --------------------------------------------------------------
# The recording runs in real time: 2 bytes a sample, 22050 samples a second.
rate=$(( (size_at_close - size_at_open) * 1000 / (time_at_close - time_at_open) ))
log "sound recorded at $rate bytes/s"
check "the sound is recorded at about $BYTES_PER_SECOND bytes/s" \
  [ "$rate" -gt $(( BYTES_PER_SECOND * 85 / 100 )) -a "$rate" -lt $(( BYTES_PER_SECOND * 105 / 100 )) ]

"${CLIPS[@]}" list "$SOUND" "$WAVS" >"$OUT/clips-heard.txt"
if "${CLIPS[@]}" check "$SOUND" "$WAVS" "$EXPECTED" >"$OUT/clips-compared.txt"; then
  pass "the lesson speaks the expected $(wc -l <"$OUT/clips-heard.txt") clips in order (bonus not looked for)"
else
  fail "the clips heard differ from those expected"
fi
cat "$OUT/clips-compared.txt"
if "${CLIPS[@]}" whole "$SOUND" "$WAVS" --taps "$TAPS" >"$OUT/clips-whole.txt"; then
  pass "every clip plays whole, or until a click starts the next phrase"
else
  fail "a clip is cut or has a gap inside"
fi
grep -E 'GAP|CUT|replaced|silence between|^clips' "$OUT/clips-whole.txt"

# Each click on a jar is answered by its clip, in the recording's clock; a
# child notices a wait of more than 0.3 s.
awk -v r=$BYTES_PER_SECOND 'NR == FNR { tap[++taps] = $1; want[taps] = $2; next }
  { clip[++clips] = $1 / r; key[clips] = $3 }
  END {
    for (t = 1; t <= taps; t++) {
      for (c = 1; c <= clips && (clip[c] < tap[t] || key[c] != want[t]); c++) {}
      if (c > clips) printf "%.3f %s never\n", tap[t], want[t]
      else printf "%.3f %s %.0f\n", tap[t], want[t], 1000 * (clip[c] - tap[t])
    }
  }' "$TAPS" "$OUT/clips-heard.txt" >"$OUT/tap-delays.txt"
slowest=$(awk '$3 == "never" { print 99999; next } { print $3 }' "$OUT/tap-delays.txt" | sort -n | tail -n 1)
log "clicks on jars: second of sound, the clip answering, ms until it began:"
sed 's/^/    /' "$OUT/tap-delays.txt"
check "every click on a jar is heard within $TAP_LIMIT_MS ms ($(wc -l <"$TAPS") clicks, slowest ${slowest:-none} ms)" \
  [ "${slowest:-99999}" -le "$TAP_LIMIT_MS" ]

# The introduction's pacing, in ticks of one second: "start0", then a digit
# every five ticks ("figure" three ticks after "start0"), "letspress" five
# ticks after the last digit. The recording's seconds are those of the
# sound written: where the file is written slower than real time (a
# sanitizer build: 4 % slower was seen), a tick is that much shorter in it.
seconds_of() { awk -v k="$1" -v n="$2" '$3 == k && ++seen == n { print $2; exit }' "$OUT/clips-heard.txt"; }
near() {
  awk -v a="$1" -v b="$2" -v d="$3" -v r="$rate" -v full="$BYTES_PER_SECOND" \
    'BEGIN { x = b - a - d * r / full; exit !(x > -0.5 && x < 0.5) }'
}
check "'figure 1' comes 3 s after 'start0'" near "$(seconds_of start0 1)" "$(seconds_of figure 1)" 3
check "'item1' comes 2 s after 'figure 1'" near "$(seconds_of figure 1)" "$(seconds_of item1 1)" 2
check "'figure 2' comes 5 s after 'figure 1'" near "$(seconds_of figure 1)" "$(seconds_of figure 2)" 5
check "'figure 3' comes 5 s after 'figure 2'" near "$(seconds_of figure 2)" "$(seconds_of figure 3)" 5
check "'letspress' comes 5 s after 'figure 3'" near "$(seconds_of figure 3)" "$(seconds_of letspress 1)" 5
