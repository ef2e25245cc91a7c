# The Windows program under Wine: its menu and lesson windows, the voice,
# full screen, the way back to the menu, the web-site and exit rows, the
# error box of a build whose picture is corrupt, and a high-density display.
# Room for the lesson window at twice its size.
E2E_SCREEN=${E2E_SCREEN:-1920x1440x24}
source "$(dirname "$0")/wine.sh"
: "${ZENTROVIK_CORRUPT_PICTURE:?path of the corrupt-picture build}"

wine_begin wine_program
GAME=$(wine_launcher "$ZENTROVIK")
SOUND=$OUT/sound.raw
PLAIN=$OUT/menu-plain.png
URL=${ZENTROVIK_PUBLISHER_URL:-https://zentrovik.ru/}

# The browser: Wine hands web addresses to the desktop's xdg-open; a
# stand-in writes down how it was called.
browser_stand_in

# --- menu, lesson 1, back, exit ----------------------------------------------
started=$(now_ms)
open_menu "$GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$SOUND" PATH="$OUT/bin:$PATH"
log "menu on screen $(seconds $(( $(now_ms) - started ))) s after the start"
check "menu client area is 300x360" [ "$(size_of "$MENU")" = 300x360 ]
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"
expect_golden "$PLAIN" MenuWithNoRowHighlighted
point "$MENU" 150 90
expect_lit "pointer over lesson 1" 1
shot "$MENU" "$OUT/menu-lesson1-lit.png"
expect_golden "$OUT/menu-lesson1-lit.png" "$(menu_frame 1)"

click_at "$MENU" 150 90
if LESSON=$(wait_window "$LESSON_CAPTION" 15); then
  pass "a click on lesson 1 opens a window captioned '$LESSON_CAPTION'"
else
  fail "a click on lesson 1 opens no lesson window"
  exit 1
fi
check "lesson client area is 800x600" [ "$(size_of "$LESSON")" = 800x600 ]
check "the menu is hidden" wait_until 5 no_window_viewable_by_name "$MENU_CAPTION"
settled_shot "$LESSON" "$OUT/lesson-start.png"
check "the header shows the lesson 1 row of the menu (<= 30 of 18000 pixels differ)" \
  [ "$(differing "$OUT/lesson-start.png[300x60+0+0]" "${PLAIN}[300x60+0+60]")" -le 30 ]
# The introduction speaks "figure" within its first ticks, the clip's bytes
# exactly as on Linux.
if hear "$SOUND" 0 20 figure; then
  pass "the lesson says 'figure' (at byte $HEARD_AT of the recording)"
else
  fail "'figure' was not heard within 20 s"
fi
shot "$LESSON" "$OUT/lesson-introduction.png"

IFS=x read -r screen_width screen_height _ <<<"$E2E_SCREEN"
full_screen() { [ "$(geometry "$LESSON")" = "0 0 $screen_width $screen_height" ]; }
windowed() { [ "$(size_of "$LESSON")" = 800x600 ]; }
keys "$LESSON" F11
check "F11 shows the lesson on the whole screen" wait_until 5 full_screen
sleep 1
shot "$LESSON" "$OUT/lesson-full-screen.png"
keys "$LESSON" F11
check "F11 again gives the 800x600 window back" wait_until 5 windowed

point "$LESSON" 770 30
sleep 0.5
shot "$LESSON" "$OUT/lesson-exit-hover.png"
xdotool click 1
check "the exit button hides the lesson window" wait_until 5 no_window_viewable_by_name "$LESSON_CAPTION"
if MENU=$(wait_window "$MENU_CAPTION" 5); then
  pass "the exit button brings the menu back"
  expect_lit "the menu after the lesson" 1
else
  fail "the exit button does not bring the menu back"
fi

click_at "$MENU" 150 270
if wait_until 15 test -f "$XDG_OPEN_RECORD"; then
  check "the web-site row opens $URL in the browser, as one argument" \
    [ "$(cat "$XDG_OPEN_RECORD")" = "$URL" ]
else
  fail "the web-site row did not start the browser within 15 s"
fi
check "the program goes on after the web-site row" game_running

click_at "$MENU" 150 330
expect_exit "the exit row" 0 15

# --- a picture that cannot be decoded ------------------------------------------
# The box is captioned with the title the program has before it sets its
# own.
BOX_TITLE=zentrovik
start_game "$(wine_launcher "$ZENTROVIK_CORRUPT_PICTURE")" SDL_AUDIODRIVER=dummy
if box=$(wait_window "$BOX_TITLE" 30); then
  pass "corrupt picture: an error box titled '$BOX_TITLE' appears"
  check "corrupt picture: no menu window was created" [ -z "$(window_ids "$MENU_CAPTION")" ]
  check "corrupt picture: the program waits for the box to be closed" game_running
  settled_shot "$box" "$OUT/error-box.png"
  keys "$box" Return
  expect_exit "corrupt picture: Enter on the box" 1 15
else
  fail "corrupt picture: no error box within 30 s"
  list_windows >"$OUT/corrupt-windows.txt"
  stop_game
fi

# --- a high-density display ------------------------------------------------------
# At 192 dpi (200 %) the program shows its scenes at twice their size, and
# pointer positions map back. (Wine tells every program the real density,
# aware of it or not, so this does not show the manifest at work; the
# resources test reads the manifest back.)
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wineserver --wait
open_menu "$GAME" SDL_AUDIODRIVER=dummy
check "200 %: the menu window is 600x720" [ "$(size_of "$MENU")" = 600x720 ]
settled_shot "$MENU" "$OUT/menu-200.png"
click_at "$MENU" 300 180
if LESSON=$(wait_window "$LESSON_CAPTION" 15); then
  pass "200 %: a click on lesson 1 at twice its position opens the lesson"
  check "200 %: the lesson window is 1600x1200" [ "$(size_of "$LESSON")" = 1600x1200 ]
  settled_shot "$LESSON" "$OUT/lesson-200.png"
  check "200 %: the header shows the lesson 1 row" \
    [ "$(differing "$OUT/lesson-200.png[600x120+0+0]" "$OUT/menu-200.png[600x120+0+120]")" -le 120 ]
  click_at "$LESSON" 1540 60
  if MENU=$(wait_window "$MENU_CAPTION" 5); then
    pass "200 %: the exit button brings the menu back"
    click_at "$MENU" 300 660
    expect_exit "200 %: the exit row" 0 15
  else
    fail "200 %: the exit button does not bring the menu back"
  fi
else
  fail "200 %: a click on lesson 1 opens no lesson window"
fi
