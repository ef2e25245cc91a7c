# The menu window: caption and size, the highlight under the pointer and
# the arrow keys, and the actions of the web-site and exit rows and of the
# close box.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"
URL=${ZENTROVIK_PUBLISHER_URL:-https://zentrovik.ru/}

e2e_begin menu
start_xvfb

# The browser: a stand-in that writes down how it was called.
browser_stand_in

PLAIN=$OUT/menu-plain.png

# --- first run: the look of the menu, keys, pointer, the exit row ---------
open_menu "$ZENTROVIK" SDL_AUDIODRIVER=dummy PATH="$OUT/bin:$PATH"
check "menu WM_CLASS is zentrovik" [ "$(wm_class "$MENU")" = '"zentrovik", "zentrovik"' ]
check "menu client area is 300x360" [ "$(size_of "$MENU")" = 300x360 ]
check "exactly one menu window is shown" [ "$(list_windows | awk -F'\t' -v n="$MENU_CAPTION" '$2 == n' | wc -l)" = 1 ]
settled_shot "$MENU" "$PLAIN" || fail "the menu did not settle"
expect_golden "$PLAIN" MenuWithNoRowHighlighted
# Nothing is highlighted yet: the first Down must light the title row, so
# any highlight seen before it would be a fault (checked below).

# Arrow keys, from the start: KEY EXPECTED-ROW
while read -r key row; do
  keys "$MENU" "$key"
  expect_lit "key $key" "$row"
done <<'EOF'
Down 0
Up 0
Down 1
Down 2
Down 3
Down 4
Down 5
Down 5
Up 4
Up 3
EOF
shot "$MENU" "$OUT/menu-key-row3.png"
expect_golden "$OUT/menu-key-row3.png" "$(menu_frame 3)"

# The pointer: Y in the menu -> highlighted row (rows are 60 pixels high).
while read -r y row; do
  point "$MENU" 150 "$y"
  expect_lit "pointer at y=$y" "$row"
  shot "$MENU" "$OUT/menu-row$row.png"
  expect_golden "$OUT/menu-row$row.png" "$(menu_frame "$row")"
done <<'EOF'
30 0
59 0
60 1
150 2
119 1
200 3
270 4
359 5
EOF

# Each lesson, web and exit row has a hint picture of its own at its right
# end (x 273 to 299, where the plain rows all look alike: a difference
# between two lit rows there is their hints').
hint_region() { echo "27x54+273+$(( 60 * $1 + 3 ))"; }
for row in 2 3 4 5; do
  d=$(differing "${PLAIN}[$(hint_region 1)]" "${PLAIN}[$(hint_region "$row")]")
  check "the plain rows 1 and $row look alike at x=273 ($d pixels differ)" [ "$d" = 0 ]
done
distinct=1
for a in 1 2 3 4 5; do
  for b in 1 2 3 4 5; do
    (( a < b )) || continue
    if (( $(differing "$OUT/menu-row$a.png[$(hint_region "$a")]" \
                      "$OUT/menu-row$b.png[$(hint_region "$b")]") < 50 )); then
      distinct=0
      log "rows $a and $b show the same hint"
    fi
  done
done
check "rows 1-5 show five different hint pictures at x=273" [ "$distinct" = 1 ]

# The exit row ends the program at once, with success.
click_at "$MENU" 150 330
if wait_game_exit 5; then
  check "exit row ends the program with status 0" [ "$GAME_STATUS" = 0 ]
else
  fail "exit row: the program still runs after 5 s"
fi
check "no menu window is left" wait_until 5 no_window_viewable_by_name "$MENU_CAPTION"

# --- second run: Enter with nothing chosen, web-site row, close box --------
open_menu "$ZENTROVIK" SDL_AUDIODRIVER=dummy PATH="$OUT/bin:$PATH"
settled_shot "$MENU" "$OUT/menu-second-start.png"
# Enter before any row is chosen opens nothing and makes row 0 current
# without lighting it; the next Down then lights row 1.
keys "$MENU" Return Down
expect_lit "Enter with nothing chosen, then Down" 1
check "Enter with nothing chosen opened no lesson" no_window_viewable_by_name "$LESSON_CAPTION"

rm -f "$XDG_OPEN_RECORD"
click_at "$MENU" 150 250
if wait_until 10 test -e "$XDG_OPEN_RECORD"; then
  check "web-site row opens exactly '$URL'" [ "$(cat "$XDG_OPEN_RECORD")" = "$URL" ]
else
  fail "web-site row: xdg-open was not called within 10 s"
fi
check "web-site row leaves the menu shown" viewable "$MENU"
check "web-site row opens no lesson" no_window_viewable_by_name "$LESSON_CAPTION"
check "web-site row leaves the program running" game_running
expect_lit "after the web-site row" 4

# The close box ends the program.
"$XCLOSE" "$MENU" || fail "xclose could not ask the menu to close"
if wait_game_exit 5; then
  check "menu close box ends the program with status 0" [ "$GAME_STATUS" = 0 ]
else
  fail "menu close box: the program still runs after 5 s"
fi
