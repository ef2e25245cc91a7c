#!/usr/bin/env bash
# Fetches and unpacks a Debian source package from the archive this machine
# already installs its packages from, and prints the folder it is in.
#
#   bash tools/debian-source.sh SOURCE-PACKAGE
#
# The sources are kept under $ZENTROVIK_CACHE (default ~/.cache/zentrovik),
# in a folder named after the package and its version, so a second call
# costs nothing. The libraries of the web and Windows builds are built from
# these and from nothing downloaded elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."

package=${1:?source package name}
cache=${ZENTROVIK_CACHE:-$HOME/.cache/zentrovik}
bash tools/deps.sh dpkg-dev >&2

source tools/as-root.sh

# A deb-src twin of each deb entry, same archive, suites and keys.
list=/etc/apt/sources.list.d/zentrovik-src.sources
if ! apt-cache showsrc "$package" 2>/dev/null | grep -q '^Version:'; then
  if [ ! -f "$list" ]; then
    entries=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n '/^Types:.*\bdeb\b/,/^$/p' |
      sed 's/^Types:.*/Types: deb-src/')
    legacy=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      grep -v 'disabled' | sed 's/^deb /deb-src /' || true)
    if [ -z "$entries$legacy" ]; then
      echo "No Debian archive is configured on this machine" >&2
      exit 1
    fi
    [ -n "$entries" ] && printf '%s\n' "$entries" | as_root tee "$list" >/dev/null
    [ -n "$legacy" ] && printf '%s\n' "$legacy" | as_root tee /etc/apt/sources.list.d/zentrovik-src.list >/dev/null
  fi
  as_root apt-get update -q >&2
fi

# Newest first; a version the archive lists but no longer serves (a
# security update whose sources the mirror lacks) gives way to the next.
mapfile -t versions < <(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -uVr)
if [ ${#versions[@]} -eq 0 ]; then
  echo "No source package $package in this machine's archive" >&2
  exit 1
fi
for version in "${versions[@]}"; do
  target="$cache/src/$package-${version#*:}"
  if [ ! -f "$target/.unpacked" ]; then
    rm -rf "$target"
    mkdir -p "$target"
    if ! (cd "$target" && apt-get source -q "$package=$version" >&2); then
      rm -rf "$target"
      continue
    fi
    touch "$target/.unpacked"
  fi
  # The unpacked tree is the one folder beside the downloaded files.
  find "$target" -mindepth 1 -maxdepth 1 -type d | head -1
  exit 0
done
echo "No version of $package could be fetched: ${versions[*]}" >&2
exit 1
