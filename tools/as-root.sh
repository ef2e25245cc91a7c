# as_root COMMAND...: runs a command as root, directly when this is root,
# through sudo otherwise; where neither can be, it says what to run and
# stops. Sourced by the scripts that change the machine's package sources.
# shellcheck shell=bash
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "Please run as root: $*" >&2
    exit 1
  fi
}
