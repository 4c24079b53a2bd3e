#!/usr/bin/env bash
# The real host updated as a bundle under Xvfb: a bundle Tovel.app of version 1.3.5 holding a copy of
# the host's test build, a loopback feed offering 1.3.6 as a signed archive and a signed delta (both
# made by the maker's tools), and the page's Studio.Update answered through the test-only settings.
#   update_e2e.sh HOST SIGN-TOOL DELTA-TOOL
# Run 1: "稍后" answers "已取消"; then the update installs from the delta, the swap after exit replaces
# the bundle and starts the new copy, whose first window drops the kept old bundle.
# Run 2: the new version's first run ends before its window; the next start puts 1.3.5 back, which
# then is not offered 1.3.6 again.
set -euo pipefail
host=$(realpath "$1")
sign=$(realpath "$2")
delta=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d /tmp/tovel-update-e2e.XXXXXX)
xvfb_pid=""
bus_pid=""
server_pid=""

# The programs of this test's bundles, by their process ids.
bundle_pids() {
  local p exe
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$work"/*) echo "${p#/proc/}" ;; esac
  done
}
cleanup() {
  for p in $(bundle_pids); do kill -KILL "$p" 2>/dev/null || true; done
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -30 "$f" >&2; }; done; exit 1; }
wait_until() {  # wait_until SECONDS WHAT COMMAND...
  local seconds=$1 what=$2; shift 2
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  fail "$what"
}

umask 022
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export GTK_A11Y=none NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
mkdir -p "$HOME"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_until 10 "Xvfb did not start" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
# One session bus for every process of the test, relaunched ones included.
export DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=4 4>"$work/bus.pid")
bus_pid=$(cat "$work/bus.pid")

# make_bundle FOLDER VERSION: a bundle holding the host, a resource and a link.
make_bundle() {
  mkdir -p "$1/Tovel.app/Contents/MacOS" "$1/Tovel.app/Contents/Resources"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n  <key>CFBundleShortVersionString</key>\n  <string>%s</string>\n</dict>\n</plist>\n' "$2" \
    >"$1/Tovel.app/Contents/Info.plist"
  cp "$host" "$1/Tovel.app/Contents/MacOS/tovel"
  echo "resources of $2" >"$1/Tovel.app/Contents/Resources/notes.txt"
  chmod 0640 "$1/Tovel.app/Contents/Resources/notes.txt"
  ln -s notes.txt "$1/Tovel.app/Contents/Resources/current"
}

# The release 1.3.6: its archive, a delta from 1.3.5, both signed, and the feed.
public_key=$("$sign" keygen "$work/key")
make_bundle "$work/base" 1.3.5
make_bundle "$work/release" 1.3.6
tar -C "$work/release" -czf "$work/archive.tar.gz" Tovel.app
"$delta" "$work/base/Tovel.app" "$work/release/Tovel.app" 1.3.5 1.3.6 "$work/delta" >/dev/null
signed() { "$sign" sign "$work/key" --app io.tovel.Tovel --kind "$1" --target darwin-universal --version 1.3.6 "${@:2}"; }
archive_signature=$(signed archive "$work/archive.tar.gz")
delta_signature=$(signed delta --from 1.3.5 "$work/delta")

feed_path=/updates/update-darwin-universal.json
python3 - "$work" "$feed_path" <<'PY'
import json, sys
work, feed = sys.argv[1:]
routes = {feed: [{"body_file": work + "/feed.json"}],
          "/archive": [{"body_file": work + "/archive.tar.gz"}], "/delta": [{"body_file": work + "/delta"}]}
json.dump({"routes": routes}, open(work + "/script.json", "w"))
PY
python3 "$here/feed_server.py" "$work/script.json" "$work/port" "$work/requests" >"$work/server.log" 2>&1 &
server_pid=$!
wait_until 30 "the feed server did not start" test -s "$work/port"
base="http://127.0.0.1:$(cat "$work/port")"
python3 - "$work" "$base" "$archive_signature" "$delta_signature" <<'PY'
import json, os, sys
work, base, archive_signature, delta_signature = sys.argv[1:]
json.dump({"version": "1.3.6", "url": base + "/archive", "size": os.path.getsize(work + "/archive.tar.gz"),
           "signature2": archive_signature,
           "deltas": [{"from": "1.3.5", "url": base + "/delta", "size": os.path.getsize(work + "/delta"),
                       "signature2": delta_signature}]}, open(work + "/feed.json", "w"))
PY

export TOVEL_ENV=production TOVEL_TEST_UPDATE_FEED="$base$feed_path" TOVEL_TEST_UPDATE_KEY="$public_key"
export TOVEL_TEST_START_PATH=/_test/update.html
# start RUN APPS: starts the bundle's program in the background.
start() { "$work/$2/Tovel.app/Contents/MacOS/tovel" >>"$work/$1.log" 2>&1 & }
report_says() { grep -q "$2" "$1" 2>/dev/null; }
no_bundle_running() { [ -z "$(bundle_pids)" ]; }
check() { python3 - "$@" || fail "check failed: $*"; }

# Run 1.
make_bundle "$work/apps" 1.3.5
TOVEL_TEST_MESSAGE_ANSWERS="1|0" TOVEL_TEST_SAVE_ANSWERS="$work/report1.json" start run1 apps
wait_until 90 "the new version did not answer" report_says "$work/report1.json" "已是最新版本"
grep -q "test message dialog: message=发现新版本 1.3.6 detail=更新后将重新启动，请先保存图纸。 buttons=更新并重启,稍后 default=0 cancel=-1 parent=none -> 1" "$work/run1.log" \
  || fail "the confirmation was not asked as expected"
new_copy=$(bundle_pids)
[ "$(readlink "/proc/$new_copy/exe")" = "$work/apps/Tovel.app/Contents/MacOS/tovel" ] || fail "the new copy does not run from the bundle"
kill -INT "$new_copy"
wait_until 30 "the new copy did not quit" no_bundle_running
check "$work" <<'PY'
import json, os, stat, sys
work = sys.argv[1]
app = work + "/apps/Tovel.app"
assert "<string>1.3.6</string>" in open(app + "/Contents/Info.plist").read()
assert open(app + "/Contents/Resources/notes.txt").read() == "resources of 1.3.6\n"
modes = {p: stat.S_IMODE(os.lstat(app + p).st_mode) for p in ["/Contents/MacOS/tovel", "/Contents/Resources/notes.txt", "/Contents"]}
assert modes == {"/Contents/MacOS/tovel": 0o755, "/Contents/Resources/notes.txt": 0o640, "/Contents": 0o755}, modes
assert os.readlink(app + "/Contents/Resources/current") == "notes.txt"
# The old bundle, the marker and the work folder are gone.
assert os.listdir(work + "/apps") == ["Tovel.app", ".Tovel.app.update"] or sorted(os.listdir(work + "/apps")) == [".Tovel.app.update", "Tovel.app"]
assert os.listdir(work + "/apps/.Tovel.app.update") == [], os.listdir(work + "/apps/.Tovel.app.update")
paths = [json.loads(line)["path"] for line in open(work + "/requests")]
feed = "/updates/update-darwin-universal.json"
assert paths == [feed, feed, "/delta", feed], paths
assert json.load(open(work + "/report1.json")) == {"first": {"value": "已是最新版本"}}
PY

# Run 2.
make_bundle "$work/apps2" 1.3.5
export TOVEL_TEST_QUIT_BEFORE_WINDOW=1.3.6
TOVEL_TEST_MESSAGE_ANSWERS="0" TOVEL_TEST_SAVE_ANSWERS="$work/report2.json" start run2 apps2
wait_until 90 "the first run of 1.3.6 did not start and end" \
  sh -c "grep -q 'state started' '$work/apps2/.Tovel.app.update/first-run' 2>/dev/null && [ -z \"\$(ls -l /proc/[0-9]*/exe 2>/dev/null | grep -F '$work/')\" ]"
grep -q "test: version 1.3.6 ends before its window" "$work/run2.log" || fail "the first run did not end before its window"
rm -f "$work/report2.json"
TOVEL_TEST_SAVE_ANSWERS="$work/report2.json" start run3 apps2
wait_until 90 "the version put back did not answer" report_says "$work/report2.json" "已是最新版本"
old_copy=$(bundle_pids)
kill -INT "$old_copy"
wait_until 30 "the old copy did not quit" no_bundle_running
check "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
assert "<string>1.3.5</string>" in open(work + "/apps2/Tovel.app/Contents/Info.plist").read()
state = work + "/apps2/.Tovel.app.update"
assert os.listdir(state) == ["put-back"], os.listdir(state)
assert open(state + "/put-back").read() == "1.3.6\n"
PY
echo "update end-to-end: ok"
