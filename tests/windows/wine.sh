# Helpers for the tests of the Windows program: the end-to-end helpers,
# with a private Wine prefix beside the private X server.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

# wine_begin NAME: the output directory, the X server and a new Wine prefix
# in $OUT/prefix. Wine's own add-ons (.NET, the HTML engine) are left out:
# the game needs neither, and Wine would otherwise offer to download them.
wine_begin() {
  e2e_begin "$1"
  trap wine_exit EXIT
  start_xvfb
  export WINEPREFIX=$OUT/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local started
  started=$(now_ms)
  wine wineboot --init >"$OUT/wineboot.log" 2>&1
  wineserver --wait
  log "Wine prefix made in $(seconds $(( $(now_ms) - started ))) s"
}

# Ends what runs in the test's own prefix (Wine's server and services) and
# removes the prefix (some 700 MB), before the end-to-end helpers stop the X
# server and report.
wine_exit() {
  local status=$?
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver --kill 2>/dev/null
    wineserver --wait 2>/dev/null
    rm -rf "$WINEPREFIX"
  fi
  (exit "$status")
  e2e_exit
}

# wine_launcher PROGRAM.EXE: a script that runs the program under Wine in
# the same process, for the helpers that start a binary by its path.
wine_launcher() {
  local launcher
  launcher=$OUT/$(basename "$1" .exe).sh
  printf '#!/bin/sh\nexec wine "%s"\n' "$1" >"$launcher"
  chmod +x "$launcher"
  echo "$launcher"
}
