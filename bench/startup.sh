#!/usr/bin/env bash
# Start-up time of the desktop host: from process start to the page's first paint, median of several
# runs, under a private Xvfb. Target: under 1.5 s.
#   bench/startup.sh [RUNS]   (default 7)
# Uses the host's test build (build/native/tests/host/tovel-test-host), which serves the same page and
# reports its first paint. As on a desktop, runs share one session bus and one user folder, and an
# untimed first run fills the caches (fonts, shaders) that every later start finds.
set -euo pipefail
[ -n "${TOVEL_PRIVATE_X:-}" ] || exec bash "$(dirname "$0")/../scripts/private_x.sh" bash "$0" "$@"
cd "$(dirname "$0")/.."
runs=${1:-7}
host=$(realpath build/native/tests/host/tovel-test-host)
[ -x "$host" ] || { echo "no $host: run scripts/build.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/tovel-startup.XXXXXX)
cleanup() {
  sleep 0.3; rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

# One session bus for all runs, as on a desktop, so its start is not counted.
eval "$(dbus-launch --sh-syntax)"
trap 'kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true; cleanup' EXIT

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
times=()
for run in $(seq 0 "$runs"); do
  log="$work/run$run.log"
  start=$(date +%s%N)
  TOVEL_TEST_REPORT_PAINT=1 "$host" >"$log" 2>"$work/run$run.err" &
  pid=$!
  for _ in $(seq 1000); do grep -q '^first-paint ' "$log" && break; sleep 0.005; done
  painted=$(awk '/^first-paint /{print $2; exit}' "$log")
  navigated=$(awk '/^first-paint /{print $4; exit}' "$log")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$painted" ] || { echo "run $run: no first paint" >&2; cat "$work/run$run.err" >&2; exit 1; }
  ms=$(( (painted - start) / 1000000 ))
  [ "$run" -eq 0 ] && { echo "warm-up run: ${ms} ms"; continue; }
  times+=("$ms")
  echo "run $run: ${ms} ms (navigation starts at $(( (navigated - start) / 1000000 )) ms)"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start-up to first paint, median of $runs runs: ${median} ms (target < 1500 ms)"
