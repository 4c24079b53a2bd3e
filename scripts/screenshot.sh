#!/usr/bin/env bash
# Takes a screenshot of the desktop window under a private Xvfb, to look at the window without a screen.
#   scripts/screenshot.sh [OUTPUT.png] [SECONDS]   (default build/screenshot.png after 4 seconds)
# Uses build/native/host/tovel (scripts/build.sh builds it). The page's storage goes to a fresh folder.
set -euo pipefail
[ -n "${TOVEL_PRIVATE_X:-}" ] || exec bash "$(dirname "$0")/private_x.sh" bash "$0" "$@"
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-build/screenshot.png}")
wait_seconds=${2:-4}
host=build/native/host/tovel
[ -x "$host" ] || { echo "no $host: run scripts/build.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/tovel-screenshot.XXXXXX)
session_pid=""
cleanup() {
  [ -n "$session_pid" ] && kill -TERM "$session_pid" 2>/dev/null || true
  [ -n "$session_pid" ] && wait "$session_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$1"' "$work/pid" "$(realpath "$host")" >"$work/host.log" 2>&1 &
session_pid=$!
sleep "$wait_seconds"
kill -0 "$session_pid" 2>/dev/null || { cat "$work/host.log" >&2; echo "the host ended early" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
import -window root "$output"
kill -TERM "$(cat "$work/pid")" 2>/dev/null || true
wait "$session_pid" 2>/dev/null || true
session_pid=""
echo "$output"
