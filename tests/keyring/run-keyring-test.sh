#!/bin/sh
# Runs the keyring test program against a real Secret Service in a throwaway
# home (never the user's own keyrings). Without dbus-run-session or
# gnome-keyring-daemon the program runs without one and skips its tests.
set -u
test_program="$1"
here="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  exec "$test_program"
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/orvanta-keyring-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" ORV_KEYRING_SESSION=1 \
  "$here/scripts/with-keyring" "$test_program"
