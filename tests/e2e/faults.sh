# The game with something missing: pictures that cannot be loaded, no
# display, no cursor, no sound, a missing voice clip.
source "$(dirname "$0")/lib.sh"
: "${XCLOSE:?path of xclose}"
CLIPS=("$PYTHON" "$(dirname "$0")/clips.py")
WAVS=$ZENTROVIK_SOURCE_DIR/assets/wav

e2e_begin faults
start_xvfb

# The error box is captioned with the title the program has before it sets
# its own: "zentrovik".
BOX_TITLE=zentrovik

# --- pictures that cannot be loaded ---------------------------------------
# NAME  BINARY-VARIABLE  EXPECTED TEXT ("-": any text but the missing one's)
MISSING_TEXT="The png image could not be loaded from the resource ID."
while read -r name variable text; do
  binary=${!variable:?"$variable is not set"}
  log "--- $name"
  start_game "$binary" SDL_AUDIODRIVER=dummy
  if box=$(wait_window "$BOX_TITLE" 30); then
    pass "$name: an error box titled '$BOX_TITLE' appears"
    check "$name: exactly one such box" [ "$(window_ids "$BOX_TITLE" | while read -r id; do viewable "$id" && echo "$id"; done | wc -l)" = 1 ]
    check "$name: the program waits for the box to be closed" game_running
    check "$name: no menu window was created" [ -z "$(window_ids "$MENU_CAPTION")" ]
    settled_shot "$box" "$OUT/$name-box.png"
    keys "$box" Return
    expect_exit "$name: Enter on the box" 1 10
  else
    fail "$name: no error box within 30 s"
    list_windows >"$OUT/$name-windows.txt"
    stop_game
  fi
  check "$name: no menu window ever appeared" [ -z "$(window_ids "$MENU_CAPTION")" ]

  # Where no box can be shown its text goes to standard error: that is
  # where the text itself is checked.
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 30 "$binary" >"$OUT/$name-headless.stdout" 2>"$OUT/$name-headless.stderr"
  status=$?
  check "$name (no box possible): exit status 1" [ "$status" = 1 ]
  message=$(sed -n "s/^$BOX_TITLE: //p" "$OUT/$name-headless.stderr")
  log "$name: message '$message'"
  if [[ $text == - ]]; then
    check "$name: the message is the decoder's own" \
      [ -n "$message" -a "$message" != "$MISSING_TEXT" ]
  else
    check "$name: the message is '$text'" [ "$message" = "$text" ]
  fi
done <<EOF
missing_picture ZENTROVIK_MISSING_PICTURE $MISSING_TEXT
corrupt_picture ZENTROVIK_CORRUPT_PICTURE -
EOF

# --- no display at all ------------------------------------------------------
# Once as on a bare machine, and once with zenity on the PATH, which SDL
# hands its box to when it cannot draw one itself. Without a display zenity
# fails as it does on a GNOME desktop's machine reached without one: it says
# so on its own standard error and exits 1, which SDL takes for a box closed.
ZENITY_DIR=$OUT/zenity-bin
mkdir -p "$ZENITY_DIR"
cat >"$ZENITY_DIR/zenity" <<ZENITY
#!/bin/sh
echo called >"$OUT/zenity-called"
echo "zenity: cannot open display:" >&2
exit 1
ZENITY
chmod +x "$ZENITY_DIR/zenity"
rm -f "$OUT/zenity-called"
for setting in plain zenity; do
  name="no display"
  path=$PATH
  [[ $setting == zenity ]] && name="no display, zenity installed" path=$ZENITY_DIR:$PATH
  log "--- $name"
  started=$(now_ms)
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy PATH="$path" \
    timeout 10 "$ZENTROVIK" >"$OUT/no-display-$setting.stdout" 2>"$OUT/no-display-$setting.stderr"
  status=$?
  took=$(( $(now_ms) - started ))
  log "$name: status $status after $took ms"
  check "$name: the program ends within 5 s" [ "$status" != 124 -a "$took" -lt 5000 ]
  check "$name: the exit status is not 0" [ "$status" != 0 ]
  check "$name: the program says why on standard error" grep -q "^$BOX_TITLE: ." "$OUT/no-display-$setting.stderr"
done
check "no display, zenity installed: the box was handed to zenity" [ -e "$OUT/zenity-called" ]

# --- without the cursor resource ------------------------------------------
log "--- no cursor"
open_menu "$ZENTROVIK_NO_CURSOR" SDL_AUDIODRIVER=dummy
click_at "$MENU" 150 90
if lesson=$(wait_window "$LESSON_CAPTION" 10); then
  pass "no cursor: lesson 1 opens"
  shot "$lesson" "$OUT/no-cursor-lesson.png"
  "$XCLOSE" "$lesson"
  check "no cursor: the menu comes back" wait_until 5 window_viewable_by_name "$MENU_CAPTION"
else
  fail "no cursor: lesson 1 does not open"
fi
"$XCLOSE" "$MENU"
expect_exit "no cursor: the menu's close box" 0 5

# --- without sound ----------------------------------------------------------
# NAME  ENVIRONMENT...
while read -r name environment; do
  log "--- $name"
  # shellcheck disable=SC2086  # the environment is a list of words
  open_menu "$ZENTROVIK" $environment
  keys "$MENU" Down Down Return
  if lesson=$(wait_window "$LESSON_CAPTION" 10); then
    pass "$name: lesson 1 opens"
    shot "$lesson" "$OUT/$name-scene-0.png" 0 60 800 540
    # Four ticks in, the first digit is shown.
    if wait_shot_changes "$lesson" "$OUT/$name-scene-0.png" "$OUT/$name-scene-1.png" 15 100 0 60 800 540; then
      pass "$name: the lesson goes on silently"
    else
      fail "$name: the lesson scene did not change within 15 s"
    fi
    check "$name: the program still runs" game_running
    "$XCLOSE" "$lesson"
    check "$name: the menu comes back" wait_until 5 window_viewable_by_name "$MENU_CAPTION"
  else
    fail "$name: lesson 1 does not open"
  fi
  "$XCLOSE" "$MENU"
  expect_exit "$name: the menu's close box" 0 5
done <<EOF
dummy-sound SDL_AUDIODRIVER=dummy
no-sound-device SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$OUT/no/such/directory/sound.raw
unknown-sound-driver SDL_AUDIODRIVER=no-such-driver
EOF

# --- a missing voice clip: the word "1" is left out -------------------------
log "--- missing clip"
sound=$OUT/missing-clip.raw
open_menu "$ZENTROVIK_MISSING_CLIP" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
keys "$MENU" Down Down Return
# "figure 1" and "item1", then "figure 2".
if "${CLIPS[@]}" wait "$sound" "$WAVS" 0 30 2 >/dev/null; then
  "${CLIPS[@]}" list "$sound" "$WAVS" >"$OUT/missing-clip.clips"
  heard=$(awk '{ print $3 }' "$OUT/missing-clip.clips" | tr '\n' ' ')
  log "missing clip: heard $heard"
  check "missing clip: 'figure 1' is spoken without its number" \
    [ "$heard" = "start0 figure item1 figure 2 " ]
else
  fail "missing clip: 'figure 2' was not heard within 30 s"
fi
check "missing clip: the program still runs" game_running
