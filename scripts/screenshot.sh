#!/usr/bin/env bash
# Takes a screenshot of the desktop window under a private Xvfb, to look at the window without a screen.
#   scripts/screenshot.sh [OUTPUT.png] [SECONDS]   (default build/screenshot.png after 4 seconds)
# Uses build/native/host/tovel (scripts/build.sh builds it). The page's storage goes to a fresh folder.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-build/screenshot.png}")
wait_seconds=${2:-4}
host=build/native/host/tovel
[ -x "$host" ] || { echo "no $host: run scripts/build.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/tovel-screenshot.XXXXXX)
xvfb_pid=""
session_pid=""
cleanup() {
  [ -n "$session_pid" ] && kill -TERM "$session_pid" 2>/dev/null || true
  [ -n "$session_pid" ] && wait "$session_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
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
