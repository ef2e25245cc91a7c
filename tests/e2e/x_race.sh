# Lessons opened and left again and again under a window manager (openbox,
# which frames every window), by Escape, the exit button and the close box,
# each lesson window moved once while it is up. The game is the x-race
# build: at every window event it takes, it asks the X server about a
# window that has just gone, and each answer is an X error of the kind a
# window manager's vanishing frame causes. The game must let them pass:
# it stays alive, and the menu comes back every time.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"
: "${ZENTROVIK_X_RACE:?path of the x-race build of the game}"
ROUNDS=${X_RACE_ROUNDS:-5}

e2e_begin x_race
start_xvfb
start_wm

# still_running WHAT: stops the script, with the X error the game printed,
# when the game has ended.
still_running() {
  game_running && return 0
  grep -a -A1 'X Error of failed request' "$OUT/game.stderr" | while read -r line; do log "$line"; done
  require_game "$1"
}

leave_by_escape() { keys "$LESSON" Escape; }
leave_by_exit_button() { click_at "$LESSON" 770 30; }
leave_by_close_box() { "$XCLOSE" "$LESSON"; }

xdotool mousemove 5 5
start_game "$ZENTROVIK_X_RACE" SDL_AUDIODRIVER=dummy
menu_or_gone() { window_viewable_by_name "$MENU_CAPTION" || game_gone; }
wait_until 30 menu_or_gone
still_running "the menu's first showing"
MENU=$(wait_window "$MENU_CAPTION" 1) || { fail "no menu window within 30 s"; exit 1; }
trips=0
for (( round = 1; round <= ROUNDS; round++ )); do
  for way in escape exit_button close_box; do
    what="round $round, left by ${way/_/ }"
    click_at "$MENU" 150 90
    LESSON=$(wait_window "$LESSON_CAPTION" 10) || { still_running "$what"; fail "$what: no lesson window"; exit 1; }
    # Moved, and left only once the move is seen. The lesson window comes
    # back where it was left, so each trip moves it somewhere new.
    before=$(geometry "$LESSON")
    xdotool windowmove "$LESSON" $(( 40 + 20 * trips )) $(( 30 + 10 * trips ))
    moved() { [ "$(geometry "$LESSON")" != "$before" ]; }
    if ! wait_until 5 moved; then
      still_running "$what"
      fail "$what: the lesson window does not move"
      exit 1
    fi
    "leave_by_$way"
    if ! wait_until 10 no_window_viewable_by_name "$LESSON_CAPTION"; then
      still_running "$what"
      fail "$what: the lesson window stays"
      exit 1
    fi
    if ! MENU=$(wait_window "$MENU_CAPTION" 10); then
      still_running "$what"
      fail "$what: the menu does not come back"
      exit 1
    fi
    still_running "$what"
    trips=$(( trips + 1 ))
  done
done
pass "$trips lessons opened and left, the menu back each time"
"$XCLOSE" "$MENU"
expect_exit "the menu's close box after the lessons" 0 5

# The game's own count of the questions it asked about windows gone.
tally=$(grep -a '^x-race: ' "$OUT/game.stderr" | tail -n 1)
log "${tally:-no count on standard error}"
read -r asked refused < <(sed -n 's/^x-race: \([0-9]*\) questions.*, \([0-9]*\) refused$/\1 \2/p' <<<"$tally")
check "the game asked about windows gone (${asked:-0} questions)" [ "${asked:-0}" -ge $(( 4 * trips )) ]
all_refused() { [ -n "${refused:-}" ] && [ "$refused" = "$asked" ]; }
check "every such question was answered with an error (${refused:-0} of ${asked:-0})" all_refused
no_x_error_printed() { ! grep -aq 'X Error of failed request' "$OUT/game.stderr"; }
check "no X error reached Xlib's own handler" no_x_error_printed
check_clean_stderr "the x-race build"
