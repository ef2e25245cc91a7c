# The installer in a new Wine prefix: a silent per-user install, the
# program, its shortcut and its entry among the installed programs; the
# installed program starts; the uninstaller removes all it put in.
source "$(dirname "$0")/wine.sh"
: "${ZENTROVIK_SETUP:?path of the installer}"

wine_begin wine_installer
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zentrovik'
profile=$WINEPREFIX/drive_c/users/$(id -un)
INSTDIR=$profile/AppData/Local/Programs/Zentrovik
SHORTCUT=$profile/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Зентровик.lnk

# Every file of the prefix but Wine's own registry and log files, which
# change whatever runs.
files() {
  (cd "$WINEPREFIX" && find . -type f ! -name '*.reg' ! -path './drive_c/windows/*' | sort)
}
files >"$OUT/files-before.txt"

started=$(now_ms)
wine "$ZENTROVIK_SETUP" /S >"$OUT/setup.log" 2>&1
status=$?
wineserver --wait
log "silent install took $(seconds $(( $(now_ms) - started ))) s"
check "the installer ends with status 0" [ "$status" = 0 ]
check "it installs the program and the uninstaller, and nothing else, under the user's programs" \
  [ "$(cd "$INSTDIR" 2>/dev/null && find . -type f | sort | tr '\n' ' ')" = "./uninstall.exe ./zentrovik.exe " ]
check "the installed program is the one built" cmp -s "$ZENTROVIK" "$INSTDIR/zentrovik.exe"
check "a Start-menu shortcut 'Зентровик' is made" [ -f "$SHORTCUT" ]
check "the shortcut points at the installed program" \
  grep -qa 'Programs\\Zentrovik\\zentrovik.exe' "$SHORTCUT"

# value NAME: one value of the entry among the installed programs, from
# the key exported as a .reg file (UTF-16; the console would lose the
# Cyrillic letters).
wine reg export "$UNINSTALL_KEY" "$OUT/uninstall-key.reg" /y >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$OUT/uninstall-key.reg" 2>/dev/null | tr -d '\r' >"$OUT/uninstall-key.txt"
value() { sed -n "s/^\"$1\"=//p" "$OUT/uninstall-key.txt"; }
log "entry among the installed programs:"
sed 's/^/    /' "$OUT/uninstall-key.txt"
while IFS='|' read -r name expected; do
  check "installed programs: $name is '$expected'" [ "$(value "$name")" = "$expected" ]
done <<VALUES
DisplayName|"Зентровик"
DisplayVersion|"1.0.0"
Publisher|"Zentrovik"
UninstallString|"\\"C:\\\\users\\\\$(id -un)\\\\AppData\\\\Local\\\\Programs\\\\Zentrovik\\\\uninstall.exe\\""
VALUES
size=$(value EstimatedSize)
check "installed programs: EstimatedSize is the program's size in kB ($size)" \
  [ "$(( 16#${size#dword:} ))" -ge "$(( $(stat -c %s "$ZENTROVIK") / 1024 ))" ]

# --- the installed program starts ----------------------------------------------
# With Windows' own sound drivers, as at home; here there is no sound
# device behind them, and the lesson must go on in silence.
open_menu "$(wine_launcher "$INSTDIR/zentrovik.exe")"
check "installed program: menu client area is 300x360" [ "$(size_of "$MENU")" = 300x360 ]
settled_shot "$MENU" "$OUT/installed-menu.png"
click_at "$MENU" 150 90
if LESSON=$(wait_window "$LESSON_CAPTION" 15); then
  pass "installed program: lesson 1 opens"
  shot "$LESSON" "$OUT/installed-scene-start.png" 0 60 800 540
  if wait_shot_changes "$LESSON" "$OUT/installed-scene-start.png" "$OUT/installed-scene-later.png" \
    15 100 0 60 800 540; then
    pass "installed program: the lesson goes on without a sound device"
  else
    fail "installed program: the lesson scene did not change within 15 s"
  fi
  click_at "$LESSON" 770 30
  MENU=$(wait_window "$MENU_CAPTION" 5) || fail "installed program: the menu does not come back"
else
  fail "installed program: lesson 1 does not open"
fi
click_at "$MENU" 150 330
expect_exit "installed program: the exit row" 0 15

# --- the uninstaller ----------------------------------------------------------
wine "$INSTDIR/uninstall.exe" /S >"$OUT/uninstall.log" 2>&1
status=$?
# It goes on from a copy of itself in the temporary folder.
wineserver --wait
check "the uninstaller ends with status 0" [ "$status" = 0 ]
check "the program's folder is gone" [ ! -e "$INSTDIR" ]
check "the shortcut is gone" [ ! -e "$SHORTCUT" ]
check "the entry among the installed programs is gone" \
  bash -c "! wine reg query '$UNINSTALL_KEY' >/dev/null 2>&1"
files >"$OUT/files-after.txt"
if diff "$OUT/files-before.txt" "$OUT/files-after.txt" >"$OUT/files-diff.txt"; then
  pass "no file is left behind in the prefix"
else
  fail "files differ from before the install:"
  sed 's/^/    /' "$OUT/files-diff.txt"
fi
