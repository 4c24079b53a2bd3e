#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb on a free display with one 1600 × 1000 screen,
# stopped when the command ends. Exits with the command's status.
#   scripts/private_x.sh COMMAND [ARGUMENTS...]
# A script that needs the private display starts itself again through this one, before anything else:
#   [ -n "${TOVEL_PRIVATE_X:-}" ] || exec bash "$(dirname "$0")/../scripts/private_x.sh" bash "$0" "$@"
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }

work=$(mktemp -d /tmp/tovel-x.XXXXXX)
xvfb_pid=""
stop() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display and writes its number to fd 3 once it accepts connections.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

# Only this display: a Wayland session of the caller would otherwise be preferred by GTK.
unset WAYLAND_DISPLAY
export DISPLAY=":$(cat "$work/display")" TOVEL_PRIVATE_X=1
status=0
"$@" || status=$?
exit "$status"
