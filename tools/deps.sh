#!/usr/bin/env bash
# Installs whichever of the Debian packages named on the command line are
# missing: with apt-get when run as root, through sudo otherwise, and where
# neither is possible it prints the exact command to run and stops.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
install=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -q
  "${install[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -q
  sudo "${install[@]}"
else
  echo "Please run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
