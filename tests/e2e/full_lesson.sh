# A whole lesson, from the menu back to the menu, played like a child
# would: the introduction of every digit, three jars chosen and counted,
# the quiz answered some right and some wrong, the stars counted into the
# big jar, the prize and the farewell. E2E_LESSON is the lesson (1, 2 or
# 3; 1 if unset). The sound is captured through SDL's disk audio
# driver; the clips heard in it are checked against the narration the
# lesson must speak, as tests/narration.py writes it out from the lesson's
# plan: every clip whole, every phrase at its tick, the words of a phrase
# without a pause between them.
#
# With E2E_SOUND=pulse the sound goes through a private PulseAudio server
# instead, and with E2E_LOAD=1 both cores are kept busy by a background
# load for the whole lesson: what a family's busy computer would do to it.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"
CLIPS=("$PYTHON" "$(dirname "$0")/clips.py")
WAVS=$ZENTROVIK_SOURCE_DIR/assets/wav
BYTES_PER_SECOND=44100   # 16-bit mono at 22050 Hz
# The game plays the words of a phrase back to back (0.0 ms of silence
# between them, measured in every lesson); a worker that wakes late for its
# next word still finds the word before it in the device's buffer (46 ms).
# A pause a listener hears is longer than this.
PAUSE_LIMIT_MS=60

LESSON=${E2E_LESSON:-1}
# Per lesson: the jars chosen freely, and how the questions are answered
# (R with the jar asked for, W with another one).
case $LESSON in
  1) JARS=(2 3 1) ANSWERS=RWRW ;;
  2) JARS=(6 1 4) ANSWERS=RWRRR ;;
  3) JARS=(9 4 1) ANSWERS=RRWRRR ;;
  *) echo "E2E_LESSON: no lesson '$LESSON'" >&2; exit 2 ;;
esac
TOP=$(( 3 * LESSON ))              # the lesson's highest number
QUESTIONS=$(( TOP / 3 + 3 ))
(( ${#ANSWERS} == QUESTIONS )) || { echo "lesson $LESSON asks $QUESTIONS questions" >&2; exit 2; }

if (( LESSON == 1 )); then e2e_begin full_lesson; else e2e_begin "full_lesson_$LESSON"; fi
start_xvfb

SOUND=$OUT/sound.raw
NARRATION=$OUT/narration.txt
PLAIN=$OUT/menu-plain.png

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
    shot "$LESSON_WINDOW" "$OUT/failed-scene.png"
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

# choose_jar K ANSWER [SHOT]: points at jar K of the 3x3 grid (after moving
# off it, since only a move in the current phase makes the jar the one under
# the pointer), moves a little on it, and clicks; the clip ANSWER must answer
# the click. With SHOT, the scene is taken there just before the click.
choose_jar() {
  local x y
  read -r x y < <(jar_point "$1")
  point "$LESSON_WINDOW" 120 320
  point "$LESSON_WINDOW" "$x" "$y"
  point "$LESSON_WINDOW" $(( x + 4 )) $(( y + 3 ))
  [ -n "${3:-}" ] && { settled_shot "$LESSON_WINDOW" "$3" || fail "the grid did not settle"; }
  note_tap "$2"
  xdotool click 1
  log "clicked jar $1 at $(tail -n 1 "$TAPS" | cut -d' ' -f1) s of sound"
}

# answer_jar Q: the jar that answers question Q (1 on), asked for TARGETS[Q-1].
answer_jar() {
  local t=${TARGETS[$1 - 1]}
  if [ "${ANSWERS:$1-1:1}" = R ]; then echo "$t"; elif (( t == 1 )); then echo 2; else echo 1; fi
}

# narration: every phrase the lesson must speak, one a line, each with when
# it is due (see clips.py), from the lesson's plan for its jars, the numbers
# asked for (TARGETS, as the lesson drew them) and the jars that answered.
TARGETS=()
ANSWERED=()
narration() {
  "$PYTHON" "$ZENTROVIK_SOURCE_DIR/tests/narration.py" --top "$TOP" --chosen "${JARS[@]}" \
    --asked "${TARGETS[@]}" --answered "${ANSWERED[@]}"
}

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
# Row L of the menu (60 pixels a row, the title above) opens lesson L.
point "$MENU" 150 $(( 60 * LESSON + 30 ))
clicked_at=$(now_ms)
xdotool click 1
LESSON_WINDOW=$(wait_window "$LESSON_CAPTION" 10) || { fail "lesson $LESSON does not open"; exit 1; }
pass "a click on the lesson $LESSON row opens the lesson window"
# The sound device opens with the first phrase, so the recording may not
# exist yet.
size_at_open=$(stat -c %s "$SOUND" 2>/dev/null || echo 0)
time_at_open=$(now_ms)
settled_shot "$LESSON_WINDOW" "$OUT/01-lesson-start.png"

# --- introduction -----------------------------------------------------------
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
for (( d = 1; d <= TOP; d++ )); do
  hear 15 figure
  hear 10 "item$d"
done
shot "$LESSON_WINDOW" "$OUT/02-introduction.png"
check "the introduction shows its digits and jars" \
  changed_picture "$OUT/01-lesson-start.png" "$OUT/02-introduction.png" 2000
hear 10 letspress

# --- free choice -------------------------------------------------------------
ITEMS=()
for (( d = 1; d <= TOP; d++ )); do ITEMS+=("item$d"); done
# The first jar is chosen with no star on the bar yet: the window then shows
# a frame of the reviewed pictures.
LESSON_NAMES=(- One Two Three)
round=0
for jar in "${JARS[@]}"; do
  round=$(( round + 1 ))
  if (( round == 1 )); then
    choose_jar "$jar" "item$jar" "$OUT/03-grid-jar-$jar.png"
    number_names=(- One Two Three Four Five Six Seven Eight Nine)
    expect_golden "$OUT/03-grid-jar-$jar.png" \
      "Lesson${LESSON_NAMES[LESSON]}GridWithJar${number_names[jar]}UnderThePointer"
  else
    choose_jar "$jar" "item$jar"
  fi
  hear 15 figure
  shot "$LESSON_WINDOW" "$OUT/03-choice-$round-jar-$jar.png"
  if (( round < 3 )); then hear $(( 2 * jar + 10 )) press; fi
done
hear $(( 2 * jar + 10 )) ask0
hear 10 "${ITEMS[@]}"
TARGETS+=("${HEARD#item}")
shot "$LESSON_WINDOW" "$OUT/04-quiz-1.png"

# --- quiz ----------------------------------------------------------------------
for (( q = 1; q <= QUESTIONS; q++ )); do
  target=${TARGETS[q - 1]}
  answer=$(answer_jar "$q")
  ANSWERED+=("$answer")
  if (( answer == target )); then judgement=true; else judgement=false; fi
  log "question $q: asked for $target, answering $answer"
  choose_jar "$answer" count
  hear $(( 2 * answer + 10 )) true false
  check "question $q: the answer $answer to $target is judged '$judgement'" [ "$HEARD" = "$judgement" ]
  if (( q < QUESTIONS )); then
    hear 10 ask0
    hear 10 "${ITEMS[@]}"
    TARGETS+=("${HEARD#item}")
    check "question $((q + 1)) asks for another number than question $q" [ "${TARGETS[q]}" != "$target" ]
    shot "$LESSON_WINDOW" "$OUT/05-quiz-$(( q + 1 )).png"
  fi
done
# Out of the way of the menu, which comes back where the lesson window is.
point "$LESSON_WINDOW" 790 590

# --- prize, star count, farewell -------------------------------------------
# What the rest must say is known now; the stars congratulated on are those
# the narration names.
narration >"$NARRATION" || { fail "no narration for jars ${JARS[*]}, asked ${TARGETS[*]}, answered ${ANSWERED[*]}"; exit 1; }
stars=$(awk -F'\t' '$2 ~ /^congratulation prize / { split($2, words, " "); print words[3] }' "$NARRATION")
hear 20 prize
shot "$LESSON_WINDOW" "$OUT/06-prize.png"
hear 20 count
hear 10 1th
shot "$LESSON_WINDOW" "$OUT/07-star-count.png"
hear $(( 2 * stars + 15 )) congratulation
shot "$LESSON_WINDOW" "$OUT/08-congratulation.png"
hear 5 prize
hear 5 1 2 3 4 5 6 7 8 9
check "the lesson congratulates on $stars stars, 3 for the jars and one for each right answer (heard '$HEARD')" \
  [ "$HEARD" = "$stars" ]
hear 20 molod
shot "$LESSON_WINDOW" "$OUT/09-farewell.png"

if wait_until 10 no_window_viewable_by_name "$LESSON_CAPTION"; then
  pass "the lesson window closes by itself after the farewell"
else
  fail "the lesson window is still open 10 s after the farewell"
fi
size_at_close=$(stat -c %s "$SOUND")
time_at_close=$(now_ms)
if MENU=$(wait_window "$MENU_CAPTION" 5); then
  pass "the menu comes back"
  expect_lit "after the lesson" "$LESSON"
  shot "$MENU" "$OUT/10-menu-after-lesson.png"
else
  fail "the menu does not come back"
fi
check "the program still runs" game_running
"$XCLOSE" "$MENU"
expect_exit "the menu's close box" 0 5
log "lesson $LESSON played in $(seconds $(( time_at_close - clicked_at ))) s, from the click on its row until it closed"

# --- the sound --------------------------------------------------------------
# The recording runs in real time: 2 bytes a sample, 22050 samples a second.
rate=$(( (size_at_close - size_at_open) * 1000 / (time_at_close - time_at_open) ))
log "sound recorded at $rate bytes/s"
check "the sound is recorded at about $BYTES_PER_SECOND bytes/s" \
  [ "$rate" -gt $(( BYTES_PER_SECOND * 85 / 100 )) -a "$rate" -lt $(( BYTES_PER_SECOND * 105 / 100 )) ]

"${CLIPS[@]}" list "$SOUND" "$WAVS" >"$OUT/clips-heard.txt"
if "${CLIPS[@]}" check "$SOUND" "$WAVS" "$NARRATION" >"$OUT/clips-compared.txt"; then
  pass "the lesson speaks the expected $(wc -l <"$OUT/clips-heard.txt") clips in order"
else
  fail "the clips heard differ from those expected: $(sed -n 's/^first difference: //p' "$OUT/clips-compared.txt")"
fi
cat "$OUT/clips-compared.txt"
if "${CLIPS[@]}" whole "$SOUND" "$WAVS" --taps "$TAPS" >"$OUT/clips-whole.txt"; then
  pass "every clip plays whole, or until a click starts the next phrase"
else
  fail "a clip is cut or has a gap inside"
fi
grep -E 'GAP|CUT|replaced|^clips' "$OUT/clips-whole.txt"

# The words of a phrase follow each other without a pause.
"${CLIPS[@]}" pauses "$SOUND" "$WAVS" "$NARRATION" "$PAUSE_LIMIT_MS" >"$OUT/phrase-pauses.txt"
status=$?
cat "$OUT/phrase-pauses.txt"
check "no word of a phrase follows the one before it after more than $PAUSE_LIMIT_MS ms of silence ($(sed -n 's/.*; \(longest [0-9.]* ms\).*/\1/p' "$OUT/phrase-pauses.txt"))" \
  [ "$status" = 0 ]

# Every phrase at its tick. The recording's seconds are those of the sound
# written: where the file is written slower than real time (a sanitizer
# build: 4 % slower was seen), a tick is that much shorter in it.
scale=$(awk -v r="$rate" -v full="$BYTES_PER_SECOND" 'BEGIN { printf "%.4f", r / full }')
"${CLIPS[@]}" pacing "$SOUND" "$WAVS" "$NARRATION" "$TAPS" "$scale" >"$OUT/phrase-ticks.txt"
status=$?
sed 's/^/    /' "$OUT/phrase-ticks.txt"
check "every phrase begins at its tick ($(tail -n 1 "$OUT/phrase-ticks.txt"))" [ "$status" = 0 ]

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
