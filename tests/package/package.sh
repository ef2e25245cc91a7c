#!/usr/bin/env bash
# Installs the game from a build tree, checks what lands where and validates
# the desktop entry and the AppStream metadata; builds the Debian package,
# checks its control fields and contents, unpacks it into a scratch root and
# starts the unpacked program once in a private X server.
#
# Validation policy: desktop-file-validate errors and warnings fail the test,
# its hints are shown (the entry names both Education and Game as main
# categories on purpose, which it hints about). appstreamcli errors, warnings
# and infos fail the test; pedantic notes are shown (the component id carries
# capital letters, as reverse-DNS ids after the program's name do).
#
# Environment: ZENTROVIK_BUILD_DIR (a configured and built tree),
# ZENTROVIK_SOURCE_DIR, ZENTROVIK_VERSION (the project version),
# CMAKE_COMMAND and CPACK_COMMAND.
set -uo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8

: "${ZENTROVIK_BUILD_DIR:?build tree}"
: "${ZENTROVIK_SOURCE_DIR:?source tree}"
: "${ZENTROVIK_VERSION:?project version}"
CMAKE_COMMAND=${CMAKE_COMMAND:-cmake}
CPACK_COMMAND=${CPACK_COMMAND:-cpack}

APP_ID=ru.zentrovik.Zentrovik
MAINTAINER="Zentrovik developers <dev@zentrovik.ru>"
ICON_SIZES=(16 22 24 32 48 64 128 256)

# The scripts' shared helpers: checks and logging, a private X server, the
# cleanup of every process started. The program they start is the one
# unpacked from the package below; everything is kept in the output folder.
E2E_OUTPUT_DIR=${E2E_OUTPUT_DIR:-$PWD/output}
ZENTROVIK=$E2E_OUTPUT_DIR/package/root/usr/bin/zentrovik
source "$(dirname "$0")/../e2e/lib.sh"
e2e_begin package
SCRATCH=$OUT

# Stops the script after a failure that leaves nothing further to check.
fatal() { fail "$*"; exit 1; }

# run_logged LOG COMMAND...: runs the command, shows its output on failure.
run_logged() {
  local output=$1
  shift
  if "$@" >"$output" 2>&1; then return 0; fi
  sed 's/^/    /' "$output"
  return 1
}

# The files a prefix receives, relative to it.
expected_files() {
  local size
  echo bin/zentrovik
  echo "share/applications/$APP_ID.desktop"
  echo share/doc/zentrovik/copyright
  for size in "${ICON_SIZES[@]}"; do
    echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  done
  echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
  echo "share/metainfo/$APP_ID.metainfo.xml"
}

# --- cmake --install ---------------------------------------------------------

PREFIX=$SCRATCH/prefix
run_logged "$SCRATCH/install.log" "$CMAKE_COMMAND" --install "$ZENTROVIK_BUILD_DIR" --prefix "$PREFIX" ||
  fatal "cmake --install into a scratch prefix"
pass "cmake --install into a scratch prefix"

expected_files | LC_ALL=C sort >"$SCRATCH/expected.list"
(cd "$PREFIX" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$SCRATCH/installed.list"
if diff -u "$SCRATCH/expected.list" "$SCRATCH/installed.list" >"$SCRATCH/list.diff"; then
  pass "the installed files are exactly the expected $(wc -l <"$SCRATCH/expected.list")"
else
  fail "the installed files differ from the expected list (- expected, + installed):"
  sed 's/^/    /' "$SCRATCH/list.diff"
fi
check "bin/zentrovik is an executable file" test -f "$PREFIX/bin/zentrovik" -a -x "$PREFIX/bin/zentrovik"
check "the scalable icon is the drawing assets/art/mainicon.svg" \
  cmp -s "$ZENTROVIK_SOURCE_DIR/assets/art/mainicon.svg" "$PREFIX/share/icons/hicolor/scalable/apps/$APP_ID.svg"
check "the copyright file is the licence" cmp -s "$ZENTROVIK_SOURCE_DIR/LICENSE" "$PREFIX/share/doc/zentrovik/copyright"

# Each PNG icon is a square picture of the size its folder names.
icon_sizes_ok() {
  "$PYTHON" - "$PREFIX/share/icons/hicolor" "$APP_ID" "${ICON_SIZES[@]}" <<'EOF'
import struct, sys
root, app_id, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
ok = True
for size in map(int, sizes):
    path = f"{root}/{size}x{size}/apps/{app_id}.png"
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError as error:
        print(f"    {path}: {error}")
        ok = False
        continue
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        print(f"    {path}: not a PNG file")
        ok = False
        continue
    width, height = struct.unpack(">II", head[16:24])
    if (width, height) != (size, size):
        print(f"    {path}: {width}x{height}, expected {size}x{size}")
        ok = False
sys.exit(0 if ok else 1)
EOF
}
check "each hicolor PNG icon has the size of its folder" icon_sizes_ok

unconfigured() { grep -l '@[A-Za-z_]*@' "$@"; }
if files=$(unconfigured "$PREFIX/share/applications/$APP_ID.desktop" "$PREFIX/share/metainfo/$APP_ID.metainfo.xml"); then
  fail "placeholders left unreplaced in: $files"
else
  pass "no @VARIABLE@ placeholder is left in the installed text files"
fi

# --- desktop entry -------------------------------------------------------------

# validate WHAT LOG FAILING-LINES COMMAND...: runs a validator and shows what
# it says; its exit status or a line matching FAILING-LINES fails the check.
validate() {
  local what=$1 output=$2 failing=$3 status
  shift 3
  "$@" >"$output" 2>&1
  status=$?
  sed 's/^/    /' "$output"
  check "$what" [ "$status" = 0 -a -z "$(grep -E "$failing" "$output")" ]
}

DESKTOP=$PREFIX/share/applications/$APP_ID.desktop
validate "desktop-file-validate: no errors, no warnings" "$SCRATCH/desktop-validate.log" \
  '(error|warning): ' desktop-file-validate "$DESKTOP"

desktop_entry_ok() {
  "$PYTHON" - "$DESKTOP" "$PREFIX" "$APP_ID" <<'EOF'
import configparser, os, sys
path, prefix, app_id = sys.argv[1:]
entry = configparser.RawConfigParser(interpolation=None, strict=True)
entry.optionxform = str
entry.read(path, encoding="utf-8")
d = entry["Desktop Entry"]
problems = []
def expect(key, value):
    if d.get(key) != value:
        problems.append(f"{key}={d.get(key)!r}, expected {value!r}")
expect("Type", "Application")
expect("Name", "Zentrovik")
expect("Name[ru]", "Зентровик")
expect("Icon", app_id)
expect("Exec", "zentrovik")
expect("StartupWMClass", "zentrovik")
expect("Terminal", "false")
for key in ("Comment", "Comment[ru]", "Keywords"):
    if not d.get(key):
        problems.append(f"no {key}")
comment_ru = d.get("Comment[ru]", "")
if not any("\u0400" <= c <= "\u04ff" for c in comment_ru):
    problems.append("Comment[ru] is not written in Russian")
if d.get("Comment") == comment_ru:
    problems.append("Comment and Comment[ru] are the same")
categories = d.get("Categories", "").split(";")
for category in ("Education", "Game", "KidsGame"):
    if category not in categories:
        problems.append(f"Categories lacks {category}")
# What the entry starts and shows is what the prefix holds.
program = d.get("Exec", "").split()[0] if d.get("Exec") else ""
if not os.access(os.path.join(prefix, "bin", program), os.X_OK):
    problems.append(f"Exec names {program!r}, which bin/ does not hold")
icon_dir = os.path.join(prefix, "share/icons/hicolor")
icons = [f for _, _, files in os.walk(icon_dir) for f in files if os.path.splitext(f)[0] == d.get("Icon")]
if not icons:
    problems.append(f"no icon named {d.get('Icon')!r} is installed")
for problem in problems:
    print("    " + problem)
sys.exit(1 if problems else 0)
EOF
}
check "the desktop entry's keys, and its Exec and Icon match the installed files" desktop_entry_ok

# --- AppStream metadata ------------------------------------------------------

METAINFO=$PREFIX/share/metainfo/$APP_ID.metainfo.xml
validate "appstreamcli validate --no-net: no errors, warnings or infos" \
  "$SCRATCH/appstream-validate.log" '^[EWI]: ' appstreamcli validate --no-net --pedantic "$METAINFO"

metainfo_ok() {
  "$PYTHON" - "$METAINFO" "$APP_ID" "$ZENTROVIK_VERSION" <<'EOF'
import datetime, re, sys
import xml.etree.ElementTree as ET
path, app_id, version = sys.argv[1:]
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
root = ET.parse(path).getroot()
problems = []
def text(xpath):
    node = root.find(xpath)
    return None if node is None else (node.text or "").strip()
def expect(xpath, value):
    if text(xpath) != value:
        problems.append(f"{xpath}: {text(xpath)!r}, expected {value!r}")
def russian(s):
    return any("\u0400" <= c <= "\u04ff" for c in s)
if root.get("type") != "desktop-application":
    problems.append("the component is not a desktop-application")
expect("id", app_id)
expect("metadata_license", "CC0-1.0")
expect("project_license", "MIT")
expect("launchable[@type='desktop-id']", app_id + ".desktop")
expect("provides/binary", "zentrovik")
expect("url[@type='homepage']", "https://zentrovik.ru/")
for tag in ("name", "summary"):
    plain = [n for n in root.findall(tag) if n.get(LANG) is None]
    ru = [n for n in root.findall(tag) if n.get(LANG) == "ru"]
    if len(plain) != 1 or len(ru) != 1 or not russian(ru[0].text or ""):
        problems.append(f"{tag}: wants one in English and one in Russian")
paragraphs = root.findall("description/p")
en = " ".join((p.text or "") for p in paragraphs if p.get(LANG) is None)
ru = " ".join((p.text or "") for p in paragraphs if p.get(LANG) == "ru")
if not en or not ru or not russian(ru) or russian(en):
    problems.append("description: wants paragraphs in English and in Russian")
for number in ("1 to 3", "1 to 6", "1 to 9"):
    if number not in en:
        problems.append(f"the description does not name the lesson of {number}")
rating = root.find("content_rating")
if rating is None or rating.get("type") != "oars-1.1":
    problems.append("no oars-1.1 content rating")
else:
    for attribute in rating.findall("content_attribute"):
        if (attribute.text or "").strip() != "none":
            problems.append(f"content rating {attribute.get('id')} is {attribute.text!r}")
    # The ones a parent looks for first.
    ids = {a.get("id") for a in rating.findall("content_attribute")}
    for wanted in ("money-purchasing", "social-info", "social-chat", "violence-cartoon"):
        if ids and wanted not in ids:
            problems.append(f"content rating lacks {wanted}")
releases = root.findall("releases/release")
if not releases or releases[0].get("version") != version:
    problems.append(f"the newest release is {releases[0].get('version') if releases else None!r}, "
                    f"the project version {version!r}")
for release in releases:
    try:
        datetime.date.fromisoformat(release.get("date") or "")
    except ValueError:
        problems.append(f"release {release.get('version')}: date {release.get('date')!r}")
screenshots = root.findall("screenshots/screenshot")
if not screenshots or sum(s.get("type") == "default" for s in screenshots) != 1:
    problems.append("wants screenshots, exactly one of them the default")
for shot in screenshots:
    image = shot.findtext("image", "").strip()
    if not re.fullmatch(r"https://zentrovik\.ru/screenshots/[A-Za-z0-9._-]+\.png", image):
        problems.append(f"screenshot image {image!r}")
    langs = {c.get(LANG) for c in shot.findall("caption")}
    if langs != {None, "ru"}:
        problems.append(f"screenshot {image}: wants a caption in English and one in Russian")
lengths = [int(d.text) for d in root.findall("requires/display_length") if d.get("compare") == "ge"]
if not lengths or max(lengths) < 800:
    problems.append("no display length of at least 800 required")
controls = {c.text for c in root.findall("*/control")}
for control in ("pointing", "keyboard", "touch"):
    if control not in controls:
        problems.append(f"the control {control} is not named")
for problem in problems:
    print("    " + problem)
sys.exit(1 if problems else 0)
EOF
}
check "the metadata: id, licences, launchable, binary, release $ZENTROVIK_VERSION, rating, screenshots" metainfo_ok

# --- the Debian package ----------------------------------------------------------

ARCH=$(dpkg --print-architecture)
DEB_DIR=$SCRATCH/deb
run_logged "$SCRATCH/cpack.log" "$CPACK_COMMAND" --config "$ZENTROVIK_BUILD_DIR/CPackConfig.cmake" \
  -G DEB -B "$DEB_DIR" || fatal "cpack -G DEB"
DEB=$DEB_DIR/zentrovik_${ZENTROVIK_VERSION}_${ARCH}.deb
[[ -f $DEB ]] || fatal "cpack made no $(basename "$DEB") (made: $(cd "$DEB_DIR" && echo *.deb))"
pass "cpack -G DEB makes $(basename "$DEB")"

dpkg-deb -I "$DEB" >"$SCRATCH/control.txt" 2>&1 || fatal "dpkg-deb -I cannot read the package"
sed -n '/^ *[A-Z][A-Za-z-]*:/,$p' "$SCRATCH/control.txt" | sed 's/^/    /'
field() { dpkg-deb -f "$DEB" "$1"; }
expect_field() {
  local value
  value=$(field "$1")
  check "control field $1: '$2'" [ "$value" = "$2" ]
}
expect_field Package zentrovik
expect_field Version "$ZENTROVIK_VERSION"
expect_field Architecture "$ARCH"
expect_field Section games
expect_field Maintainer "$MAINTAINER"
expect_field Homepage "https://zentrovik.ru/"
description=$(field Description)
check "the description has a summary line and a longer text" \
  test "$(printf '%s\n' "$description" | head -n1 | wc -w)" -ge 3 -a "$(printf '%s\n' "$description" | wc -l)" -ge 3

DEPENDS=$(field Depends)
# depends_on PACKAGE: the package is one of Depends' names.
depends_on() {
  local item
  while IFS= read -r item; do
    item=${item#"${item%%[![:space:]]*}"}
    [[ ${item%% *} == "$1" ]] && return 0
  done < <(tr ',|' '\n' <<<"$DEPENDS")
  return 1
}
check "Depends names SDL2 (libsdl2-2.0-0)" depends_on libsdl2-2.0-0
check "Depends names libpng (libpng16-16)" depends_on libpng16-16

mkdir -p "$SCRATCH/root"
dpkg-deb -x "$DEB" "$SCRATCH/root" || fatal "dpkg-deb -x"
PROGRAM=$ZENTROVIK
[[ -x $PROGRAM ]] || fatal "the package holds no executable usr/bin/zentrovik"

# Every library the program is linked against comes from a package in Depends.
mapfile -t needed < <(objdump -p "$PROGRAM" | awk '$1 == "NEEDED" { print $2 }')
(( ${#needed[@]} > 0 )) || fail "objdump lists no shared library of the program"
for soname in "${needed[@]}"; do
  owners=$(dpkg -S "*/$soname" 2>/dev/null | awk -v s="/$soname" '
    { n = split($0, parts, ": "); path = parts[n]
      if (substr(path, length(path) - length(s) + 1) == s) {
        split(parts[1], pkgs, ", ")
        for (i in pkgs) { sub(/:.*/, "", pkgs[i]); print pkgs[i] } } }' | sort -u | tr '\n' ' ')
  found=""
  for owner in $owners; do
    depends_on "$owner" && found=$owner
  done
  if [[ -n $found ]]; then
    pass "$soname is provided by $found, which Depends names"
  else
    fail "$soname (from package(s) ${owners:-unknown}) is not covered by Depends: $DEPENDS"
  fi
done

(cd "$SCRATCH/root/usr" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$SCRATCH/deb.list"
if diff -u "$SCRATCH/expected.list" "$SCRATCH/deb.list" >"$SCRATCH/deb.diff"; then
  pass "the package holds exactly the installed files, under /usr"
else
  fail "the package's files differ from the expected list (- expected, + packaged):"
  sed 's/^/    /' "$SCRATCH/deb.diff"
fi
find "$SCRATCH/root" -mindepth 1 -maxdepth 1 ! -name usr -printf '%P\n' >"$SCRATCH/outside-usr.list"
check "the package puts nothing outside /usr" test ! -s "$SCRATCH/outside-usr.list"
stripped() { ! readelf -S "$1" | grep -q '\.symtab'; }
check "the packaged program is stripped of its symbol table" stripped "$PROGRAM"

# --- the unpacked program, once, in a private X server -------------------------

start_xvfb

mkdir -p "$SCRATCH/home"
start_game "$PROGRAM" HOME="$SCRATCH/home" XDG_CONFIG_HOME="$SCRATCH/home/.config" \
  XDG_DATA_HOME="$SCRATCH/home/.local/share" SDL_AUDIODRIVER=dummy

# menu_window: prints the id of the viewable window of class zentrovik
# captioned as the menu.
menu_window() {
  local id
  for id in $(xdotool search --onlyvisible --class '^zentrovik$' 2>/dev/null); do
    if xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$MENU_CAPTION\""; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
MENU=""
found_menu() { MENU=$(menu_window); [[ -n $MENU ]] || { alive "$GAME_PID" || return 0; return 1; }; }
wait_until 30 found_menu
if [[ -z $MENU ]]; then
  sed 's/^/    game: /' "$SCRATCH/game.stderr"
  fatal "no menu window (class zentrovik, caption '$MENU_CAPTION') within 30 s"
fi
pass "the unpacked program shows its menu window ($MENU)"

wm_class=$(xprop -id "$MENU" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS([^)]*) = //p')
check "the window's WM_CLASS is zentrovik, as the desktop entry's StartupWMClass says ($wm_class)" \
  [ "${wm_class##*, }" = '"zentrovik"' ]

# The icon property: width, height, then width*height ARGB pixels, repeated
# for each size; some pixel must be visible.
xprop -id "$MENU" -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON >"$SCRATCH/icon.txt" 2>&1
icon_ok() {
  "$PYTHON" - "$SCRATCH/icon.txt" <<'EOF'
import sys
text = open(sys.argv[1]).read()
if " = " not in text:
    print("    " + text.strip())
    sys.exit(1)
values = [int(v) for v in text.split(" = ", 1)[1].replace("\n", "").split(",") if v.strip()]
sizes, i, visible = [], 0, False
while i + 2 <= len(values):
    w, h = values[i], values[i + 1]
    if w <= 0 or h <= 0 or i + 2 + w * h > len(values):
        print(f"    malformed icon at offset {i}: {w}x{h} with {len(values) - i - 2} values left")
        sys.exit(1)
    visible |= any(p >> 24 for p in values[i + 2:i + 2 + w * h])
    sizes.append(f"{w}x{h}")
    i += 2 + w * h
if not sizes or i != len(values) or not visible:
    print(f"    icons {sizes}, {len(values) - i} values left over, visible pixels: {visible}")
    sys.exit(1)
print("    _NET_WM_ICON: " + ", ".join(sizes))
EOF
}
check "the window's _NET_WM_ICON is set to a visible picture" icon_ok

kill -TERM "$GAME_PID"
expect_exit "SIGTERM" 0 15
if [[ -s $SCRATCH/game.stderr ]]; then
  sed 's/^/    game: /' "$SCRATCH/game.stderr"
fi
