# The lesson window as the menu opens and gets it back: caption, size, the
# menu row shown in its header, the exit button and the close box.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"

e2e_begin lesson_window
start_xvfb

PLAIN=$OUT/menu-plain.png
open_menu "$ZENTROVIK" SDL_AUDIODRIVER=dummy
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"

# wait_lesson WHAT: the lesson window is shown and the menu hidden.
wait_lesson() {
  if LESSON=$(wait_window "$LESSON_CAPTION" 10); then
    pass "$1 opens a window captioned '$LESSON_CAPTION'"
  else
    fail "$1 opens no lesson window"
    exit 1
  fi
  check "$1: lesson client area is 800x600" [ "$(size_of "$LESSON")" = 800x600 ]
  check "$1: the menu is hidden" wait_until 5 no_window_viewable_by_name "$MENU_CAPTION"
}

# wait_menu_back WHAT: the lesson window is gone and the menu back with
# row 2 still highlighted.
wait_menu_back() {
  check "$1 hides the lesson window" wait_until 5 no_window_viewable_by_name "$LESSON_CAPTION"
  if MENU=$(wait_window "$MENU_CAPTION" 5); then
    pass "$1 brings the menu back"
    expect_lit "$1: the menu" 2
  else
    fail "$1 does not bring the menu back"
  fi
  check "$1: the program still runs" game_running
}

# --- lesson 2 by the pointer, left by the exit button ---------------------
click_at "$MENU" 150 150
wait_lesson "a click on the lesson 2 row"
settled_shot "$LESSON" "$OUT/lesson-start.png"
shot "$LESSON" "$OUT/scene-start.png" 0 60 800 540

# The header's left end is the lesson 2 row of the menu picture, without
# the highlight or the hint.
header="$OUT/lesson-start.png[300x60+0+0]"
d2=$(differing "$header" "${PLAIN}[300x60+0+120]")
d1=$(differing "$header" "${PLAIN}[300x60+0+60]")
log "header against the menu rows: lesson 2 row $d2 pixels differ, lesson 1 row $d1"
check "header shows the lesson 2 row (<= 30 of 18000 pixels differ)" [ "$d2" -le 30 ]
check "header is told apart from the lesson 1 row (> 300 pixels differ)" [ "$d1" -gt 300 ]

# Points just outside the exit button (x > 740 and y < 60) neither close
# the window nor light the button; over it, the button lights up.
for spot in "740 30" "770 60"; do
  read -r x y <<<"$spot"
  click_at "$LESSON" "$x" "$y"
done
point "$LESSON" 400 590
# The lesson goes on (its scene below the header changes with the ticks)
# while the window stays open.
if wait_shot_changes "$LESSON" "$OUT/scene-start.png" "$OUT/scene-later.png" 12 100 0 60 800 540; then
  pass "the lesson advances"
else
  fail "the lesson scene did not change within 12 s"
fi
check "clicks at (740,30) and (770,60) leave the lesson open" viewable "$LESSON"
shot "$LESSON" "$OUT/exit-plain.png" 740 0 60 60
point "$LESSON" 770 30
if wait_shot_changes "$LESSON" "$OUT/exit-plain.png" "$OUT/exit-hover.png" 5 50 740 0 60 60; then
  pass "the exit button lights up under the pointer"
else
  fail "the exit button looks the same under the pointer"
fi
shot "$LESSON" "$OUT/lesson-exit-hover.png"
xdotool click 1
wait_menu_back "the exit button"
shot "$MENU" "$OUT/menu-after-exit-button.png"

# --- lesson 2 by the keyboard, left by the close box ----------------------
keys "$MENU" Return
wait_lesson "Enter on the highlighted lesson 2 row"
"$XCLOSE" "$LESSON" || fail "xclose could not ask the lesson window to close"
wait_menu_back "the lesson window's close box"

# --- the menu's close box still ends the program ---------------------------
"$XCLOSE" "$MENU" || fail "xclose could not ask the menu to close"
if wait_game_exit 5; then
  check "menu close box after the lessons ends the program with status 0" [ "$GAME_STATUS" = 0 ]
else
  fail "menu close box after the lessons: the program still runs after 5 s"
fi
