# The game on a desktop: full screen under a window manager (F11, Escape),
# the pointer mapped through the enlarged scene, a high-density display
# (Xft.dpi), and a lesson played by the keyboard alone. Which jar a click
# or a key chose is told by the lesson's voice: "item K" names jar K.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"

# Wide enough for the lesson drawn twice over (1600x1200); in full screen
# the lesson is scaled by 1280/600 (not a whole number) between side bars.
# shellcheck disable=SC2034  # read by start_xvfb
E2E_SCREEN=1920x1280x24
SCREEN_W=1920 SCREEN_H=1280

e2e_begin desktop
start_xvfb
start_wm

PLAIN=$OUT/menu-plain.png

# full_view W H: "SCALE LEFT TOP" of a W x H scene fitted into the screen.
full_view() {
  awk -v w="$1" -v h="$2" -v sw="$SCREEN_W" -v sh="$SCREEN_H" 'BEGIN {
    s = sw / w; if (sh / h < s) s = sh / h
    vw = int(w * s + 0.5); vh = int(h * s + 0.5)
    printf "%.6f %d %d\n", s, int((sw - vw) / 2), int((sh - vh) / 2) }'
}

# SCALE LEFT TOP of the window being driven: scene point -> window point.
VIEW="1 0 0"
scaled() { awk -v v="$VIEW" -v x="$1" -v y="$2" 'BEGIN { split(v, a, " ")
  printf "%d %d\n", a[2] + (x + 0.5) * a[1], a[3] + (y + 0.5) * a[1] }'; }
point_scene() { local x y; read -r x y < <(scaled "$2" "$3"); point "$1" "$x" "$y"; }

has_size() { [ "$(size_of "$1")" = "$2" ]; }

# expect_size WHAT ID WxH
expect_size() {
  if wait_until 10 has_size "$2" "$3"; then
    pass "$1: the window is $3"
  else
    fail "$1: the window is $(size_of "$2"), not $3"
  fi
}

# open_lesson_at WHAT X Y: a click on the menu there opens a lesson.
open_lesson_at() {
  click_at "$MENU" "$2" "$3"
  if LESSON=$(wait_window "$LESSON_CAPTION" 10); then
    pass "$1 opens the lesson window"
  else
    fail "$1 opens no lesson window"
    exit 1
  fi
}

# to_free_choice WHAT SOUND FROM SKIP...: once the first digit is named
# (after byte FROM of the recording), SKIP (a command) cuts the
# introduction short; the free choice of jars begins.
to_free_choice() {
  local what=$1 sound=$2 from=$3
  shift 3
  hear "$sound" "$from" 20 figure || { fail "$what: 'figure' not heard within 20 s"; exit 1; }
  "$@"
  if hear "$sound" "$HEARD_END" 15 letspress; then
    pass "$what: the introduction is cut short, the jars are offered"
  else
    fail "$what: 'letspress' not heard within 15 s of cutting the introduction short"
    exit 1
  fi
}

# note_tap SOUND: TAPPED_AT is the recording's length just before a click
# or key (the phrase it starts can only come after that byte).
TAPPED_AT=0
note_tap() { TAPPED_AT=$(sound_size "$1"); }

# expect_chosen WHAT SOUND K BEFORE.png NAME: jar K is named (after the
# "letspress" heard last, which the choice may cut short) within 0.3 s of
# sound of the tap noted last, and the scene changes to the counting of it
# (kept as NAME-counting.png).
expect_chosen() {
  local from=$(( HEARD_AT + 2 )) delay
  if hear "$2" "$from" 10 item1 item2 item3; then
    check "$1: jar $3 is chosen (heard '$HEARD')" [ "$HEARD" = "item$3" ]
    delay=$(( (HEARD_AT - TAPPED_AT) * 1000 / 44100 ))
    check "$1: the jar is named within $TAP_LIMIT_MS ms of the tap ($delay ms of sound)" \
      [ "$delay" -ge 0 -a "$delay" -le "$TAP_LIMIT_MS" ]
  else
    fail "$1: no jar chosen within 10 s"
  fi
  if wait_shot_changes "$LESSON" "$4" "$OUT/$5-counting.png" 10 20000; then
    pass "$1: the counting scene appears"
  else
    fail "$1: the scene did not change to the counting"
  fi
}

# skip_by_click: a click in the middle of the scene, where it is shown.
skip_by_click() { point_scene "$LESSON" 400 330; xdotool click 1; }

# click_jar WHAT K NAME: the pointer comes over jar K where the scene shows
# it (the lit jar kept as NAME-jarK-lit.png) and clicks; jar K is chosen.
click_jar() {
  local x y lit=$OUT/$3-jar$2-lit.png
  read -r x y < <(jar_point "$2")
  point_scene "$LESSON" 120 320
  point_scene "$LESSON" "$x" "$y"
  point_scene "$LESSON" $(( x + 4 )) $(( y + 3 ))
  settled_shot "$LESSON" "$lit"
  note_tap "$SOUND"
  xdotool click 1
  expect_chosen "$1" "$SOUND" "$2" "$lit" "$3"
}

# --- full screen: the lesson -----------------------------------------------
SOUND=$OUT/sound-full-screen.raw
open_menu "$ZENTROVIK" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SOUND"
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"
open_lesson_at "a click on the lesson 1 row" 150 90
expect_size "the lesson" "$LESSON" 800x600
keys "$LESSON" F11
expect_size "F11 on the lesson" "$LESSON" "${SCREEN_W}x$SCREEN_H"
VIEW=$(full_view 800 600)
log "full-screen lesson: scale, left, top = $VIEW"
settled_shot "$LESSON" "$OUT/lesson-full-screen.png"
read -r _ left _ <<<"$VIEW"
check "the full-screen lesson has black bars at its sides" \
  [ "$(pixel "$OUT/lesson-full-screen.png" $(( left / 2 )) $(( SCREEN_H / 2 )))" = 0,0,0 \
    -a "$(pixel "$OUT/lesson-full-screen.png" $(( SCREEN_W - left / 2 )) $(( SCREEN_H / 2 )))" = 0,0,0 ]
check "the full-screen lesson shows the scene between them" \
  [ "$(pixel "$OUT/lesson-full-screen.png" $(( SCREEN_W / 2 )) $(( SCREEN_H / 2 )))" != 0,0,0 ]

to_free_choice "full screen" "$SOUND" 0 skip_by_click
# Jar 3, at its scaled place: where it lies in the scene (506,170) would
# be the middle jar's cell in the window.
click_jar "full screen: a click on jar 3's scaled place" 3 full-screen

keys "$LESSON" Escape
expect_size "Escape in full screen" "$LESSON" 800x600
check "Escape in full screen leaves the lesson open" viewable "$LESSON"
keys "$LESSON" Escape
check "Escape again leaves the lesson" wait_until 10 no_window_viewable_by_name "$LESSON_CAPTION"
MENU=$(wait_window "$MENU_CAPTION" 10) || { fail "Escape again: the menu does not come back"; exit 1; }
pass "Escape again brings the menu back"

# --- full screen: the menu -------------------------------------------------
keys "$MENU" F11
expect_size "F11 on the menu" "$MENU" "${SCREEN_W}x$SCREEN_H"
VIEW=$(full_view 300 360)
log "full-screen menu: scale, left, top = $VIEW"
# Row 1 at its scaled place (unscaled, that height would be the exit row).
read -r x y < <(scaled 150 90)
mark=$(sound_size "$SOUND")
open_lesson_at "a click on row 1's scaled place in the full-screen menu" "$x" "$y"
VIEW="1 0 0"
expect_size "the lesson from the full-screen menu" "$LESSON" 800x600
settled_shot "$LESSON" "$OUT/lesson-from-full-screen-menu.png"
header="$OUT/lesson-from-full-screen-menu.png[300x60+0+0]"
d1=$(differing "$header" "${PLAIN}[300x60+0+60]")
log "the lesson's header against menu row 1: $d1 pixels differ"
check "the lesson opened is lesson 1 (its header is row 1 of the menu)" [ "$d1" -le 30 ]

# --- the keyboard alone ----------------------------------------------------
# Enter in the introduction cuts it short; the first arrow lights jar 1,
# Right moves to jar 2, Enter chooses it.
skip_by_enter() { keys "$LESSON" Return; }
to_free_choice "keyboard" "$SOUND" "$mark" skip_by_enter
keys "$LESSON" Right
keys "$LESSON" Right
settled_shot "$LESSON" "$OUT/keyboard-jar2-lit.png"
note_tap "$SOUND"
keys "$LESSON" Return
expect_chosen "keyboard: Right, Right, Enter" "$SOUND" 2 "$OUT/keyboard-jar2-lit.png" keyboard
"$XCLOSE" "$LESSON"
MENU=$(wait_window "$MENU_CAPTION" 10) || { fail "the menu does not come back"; exit 1; }
"$XCLOSE" "$MENU"
expect_exit "the menu's close box" 0 5

# --- a high-density display ------------------------------------------------
echo "Xft.dpi: 192" | xrdb -nocpp -merge
SOUND=$OUT/sound-dense.raw
open_menu "$ZENTROVIK" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SOUND"
expect_size "Xft.dpi 192: the menu" "$MENU" 600x720
settled_shot "$MENU" "$OUT/menu-dense.png"
# Drawn twice over, sharp: every other pixel is the plain menu's.
convert "$OUT/menu-dense.png" -sample 50% "$OUT/menu-dense-halved.png"
d=$(differing "$OUT/menu-dense-halved.png" "$PLAIN")
log "the dense menu halved against the plain menu: $d pixels differ"
check "Xft.dpi 192: the menu is the plain menu with each pixel doubled" [ "$d" -le 30 ]
open_lesson_at "Xft.dpi 192: a click at y=180 (row 1)" 300 180
expect_size "Xft.dpi 192: the lesson" "$LESSON" 1600x1200
VIEW="2 0 0"
to_free_choice "Xft.dpi 192" "$SOUND" 0 skip_by_click
click_jar "Xft.dpi 192: a click on jar 2's doubled place" 2 dense
keys "$LESSON" Escape
MENU=$(wait_window "$MENU_CAPTION" 10) || { fail "Xft.dpi 192: the menu does not come back"; exit 1; }
check "Xft.dpi 192: the menu comes back at 600x720" has_size "$MENU" 600x720
"$XCLOSE" "$MENU"
expect_exit "Xft.dpi 192: the menu's close box" 0 5
check_clean_stderr "every run"
