#!/usr/bin/env bash
# Starts the real host (its test build) under a private X server: the page saves through Studio.Save
# with the dialog answered by the test-only setting, the web view's context menu offers the inspector
# only in a development build, the page's storage must survive the restart, two interrupts in a row
# must end the process with status 130, the real page's update button must take the native road with
# no offline worker registered, its export page must save a real PDF through the save dialog, and a
# click into a stock field must let the typed count replace the stored one, the home page's demo
# must still show after another page was on screen, the menu bar's Undo and Redo must act on the
# board, a dialog opened by a click must not ring its close button, and a picture dragged onto the
# window from another application must start a new work.
# Every orderly quit (an interrupt, or closing the window) prints no GLib warning, and a crash of the
# process leaves its line in the crash log and still ends the process by its signal.
#   host_e2e.sh PATH/TO/tovel-test-host release|development PATH/TO/tovel-test-drag-source
set -euo pipefail
[ -n "${TOVEL_PRIVATE_X:-}" ] || exec bash "$(dirname "$0")/../../scripts/private_x.sh" bash "$0" "$@"
host=$(realpath "$1")
build_kind=${2:-development}
drag_source=$(realpath "$3")
command -v xdotool >/dev/null || { echo "FAIL: no xdotool (scripts/install.sh installs it)" >&2; exit 1; }
work=$(mktemp -d /tmp/tovel-host-e2e.XXXXXX)
host_pid=""
cleanup() {
  if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then kill -KILL "$host_pid" 2>/dev/null || true; fi
  # The web view's own processes of a crashed run end a moment later, still writing to its caches.
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -40 "$f" >&2; }; done; exit 1; }

umask 022
ulimit -c 0  # the crashes on purpose leave no core files
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  XDG_STATE_HOME="$work/state"
mkdir -p "$HOME"

# Starts the host in its own session bus; the host's pid goes to $work/pid. The test build prints a
# context menu instead of showing it, and the page's first paint.
start_host() {
  local run=$1 answers=$2 path=${3:-/_test/} script=${4:-}
  rm -f "$work/pid"
  if [ -n "$script" ]; then
    # Each page script runs behind the shared road helper.
    cat "$(dirname "$script")/page_road.js" "$script" >"$work/$run.js"
    script="$work/$run.js"
  fi
  run_name=$run
  TOVEL_TEST_START_PATH="$path" TOVEL_TEST_SAVE_ANSWERS="$answers" TOVEL_TEST_PAGE_SCRIPT="$script" \
    TOVEL_TEST_REPORT_CONTEXT_MENU=1 TOVEL_TEST_REPORT_PAINT=1 dbus-run-session -- sh -c 'echo $$ > "$0"; exec "$1"' "$work/pid" "$host" >"$work/$run.log" 2>&1 &
  session_pid=$!
  for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.05; done
  host_pid=$(cat "$work/pid")
}
# Waits up to 60 s, while the host runs, until the command succeeds.
wait_until() {
  local what=$1; shift
  for _ in $(seq 600); do
    "$@" && return 0
    kill -0 "$session_pid" 2>/dev/null || fail "the host ended before $what"
    sleep 0.1
  done
  fail "no $what after 60 s"
}
wait_for_file() { wait_until "writing $1" test -s "$1"; }
wait_for_line() { wait_until "printing $2" grep -q "$2" "$1"; }
check() { python3 - "$@" || fail "check failed: $*"; }
# The screen point of a point {x, y} of the page saved in a JSON file with the page's `viewHeight`: the
# web view fills the main window (the largest of the application's windows) below its menu bar.
screen_point() {
  python3 - "$1" <<'PY'
import json, subprocess, sys
f = json.load(open(sys.argv[1]))
def geometry(window):
  out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True, check=True).stdout
  return {k: int(v) for k, v in (line.split("=") for line in out.split())}
found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Tovel"], capture_output=True, text=True).stdout.split()
g = max(map(geometry, found), key=lambda g: g["WIDTH"] * g["HEIGHT"])
print(g["X"] + f["x"], g["Y"] + g["HEIGHT"] - f["viewHeight"] + f["y"])
PY
}
# GLib's criticals and warnings read "...-CRITICAL **: ..." or "** (name:pid): WARNING **: ...".
quiet() { ! grep -E '(CRITICAL|WARNING) \*\*' "$work/$run_name.log" >&2 || fail "$run_name printed GLib warnings"; }
# One interrupt must quit the host in order, with status 0 and not a word from GLib.
quit_host() {
  kill -INT "$host_pid"
  status=0; wait "$session_pid" || status=$?
  [ "$status" -eq 0 ] || fail "one interrupt should quit in order with 0, got $status"
  host_pid=""
  quiet
}

# Run 1: saves, errors and first storage.
start_host run1 "$work/out.png||$work/report1.json"
wait_for_file "$work/report1.json"
# A right click in the middle of the window.
xdotool mousemove 800 500 click 3
wait_for_line "$work/run1.log" '^context-menu '
inspector=$([ "$build_kind" = release ] && echo no || echo yes)
grep -q "^context-menu items=[1-9][0-9]* inspect-element=$inspector\$" "$work/run1.log" \
  || fail "a $build_kind build's context menu should have inspect-element=$inspector"
quit_host

check "$work" <<'PY'
import json, os, stat, sys
work = sys.argv[1]
data = open(os.path.join(work, "out.png"), "rb").read()
assert data == bytes(range(256)), "saved bytes differ"
mode = stat.S_IMODE(os.stat(os.path.join(work, "out.png")).st_mode)
assert mode == 0o600, oct(mode)
r = json.load(open(os.path.join(work, "report1.json")))
expect = {
  "bridge": True, "android": False,
  "root": {"status": 200, "type": "text/html; charset=utf-8"},
  "pageAddress": {"status": 200, "type": "text/html; charset=utf-8"},
  "missingFile": {"status": 404, "type": "text/plain; charset=utf-8"},
  "save": {"value": True},
  "cancel": {"value": False},
  "badFormat": {"name": "CallError", "message": "格式无效", "method": "Studio.Save"},
  "noArguments": {"name": "CallError", "message": "格式无效", "method": "Studio.Save"},
  "badData": {"name": "CallError", "message": "invalid base64 data at input byte 3", "method": "Studio.Save"},
  "badArgument": {"name": "CallError", "message": "invalid argument 1: cannot decode number into text", "method": "Studio.Save"},
  "version": {"name": "CallError", "message": "method Studio.Version is not bound", "method": "Studio.Version"},
  "update": {"value": "当前版本未启用更新"},
  "previousLocal": None, "previousIndexed": None,
  "afterNavigation": "tovel://app/_test/",
}
for key, value in expect.items():
  assert r.get(key) == value, f"{key}: {r.get(key)!r} != {value!r}"
assert r["malformed"].startswith("malformed call: "), r["malformed"]
PY
grep -q "test save dialog: title=保存Tovel图纸 name=tovel.png type=png parent=window folders=0" "$work/run1.log" \
  || fail "the save dialog was not asked as expected"

# Run 2: the storage of run 1 is there; an existing file keeps its mode; two interrupts end at once.
chmod 0644 "$work/out.png"
start_host run2 "$work/out.png||$work/report2.json"
wait_for_file "$work/report2.json"
# Interrupts a millisecond apart until the process is gone: the first starts the orderly quit (some
# 50 ms), a later one during it must end the process at once. From one process, as a loop that starts
# a `sleep` for each pause can, on a busy machine, miss the whole quit.
python3 - "$host_pid" <<'PY'
import os, signal, sys, time
try:
  while True:
    os.kill(int(sys.argv[1]), signal.SIGINT)
    time.sleep(0.001)
except ProcessLookupError:
  pass
PY
status=0; wait "$session_pid" || status=$?
[ "$status" -eq 130 ] || fail "two interrupts should end with 130, got $status"
host_pid=""

check "$work" <<'PY'
import json, os, stat, sys
work = sys.argv[1]
first = json.load(open(os.path.join(work, "report1.json")))
second = json.load(open(os.path.join(work, "report2.json")))
assert second["previousLocal"] == first["local"], (second["previousLocal"], first["local"])
assert second["previousIndexed"] == first["indexed"], (second["previousIndexed"], first["indexed"])
mode = stat.S_IMODE(os.stat(os.path.join(work, "out.png")).st_mode)
assert mode == 0o644, oct(mode)
PY
# Run 3: the real page, driven by a test script: the about dialog's update button asks the host.
start_host run3 "$work/report3.json" / "$(realpath "$(dirname "$0")")/about_road.js"
wait_for_file "$work/report3.json"
quit_host

check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report3.json")))
expect = {
  "caption": "Tovel客户端",
  "busy": ["检查并校验更新…", True],
  "after": ["检查更新", False],
  "toast": "当前版本未启用更新",
  "registerCalls": 0,
  "registrations": 0,
}
for key, value in expect.items():
  assert r.get(key) == value, f"{key}: {r.get(key)!r} != {value!r} ({r.get('error')})"
PY
# Run 4: the real page exports the sample work's PDF through the save dialog.
start_host run4 "$work/sheet.pdf|$work/report4.json" / "$(realpath "$(dirname "$0")")/export_road.js"
wait_for_file "$work/report4.json"
quit_host
grep -q "test save dialog: title=保存Tovel图纸 name=tovel.pdf type=pdf parent=window folders=0" "$work/run4.log" \
  || fail "the export did not ask the save dialog for a PDF"

check "$work" <<'PY'
import json, os, subprocess, sys
work = sys.argv[1]
r = json.load(open(os.path.join(work, "report4.json")))
expect = {
  "desktop": True,
  "pages": "共 2 张 A4。打印比例选 100%，先量一下页脚的 50 mm 标尺。",
  "busy": "正在生成…",
  "toast": "保存好了",
  "after": "保存分板 PDF",
}
for key, value in expect.items():
  assert r.get(key) == value, f"{key}: {r.get(key)!r} != {value!r} ({r.get('error')})"
info = dict(line.split(":", 1) for line in subprocess.run(
  ["pdfinfo", os.path.join(work, "sheet.pdf")], capture_output=True, text=True, check=True).stdout.splitlines() if ":" in line)
assert info["Pages"].strip() == "2", info["Pages"]
assert info["Title"].strip() == "草莓兔兔", info["Title"]
assert info["Page size"].strip().endswith("(A4)"), info["Page size"]
PY

# Run 5: closing the window (Ctrl+W over it) quits with 0, without a word from GLib.
start_host run5 "" /_test/still.html
wait_for_line "$work/run5.log" '^first-paint '
xdotool mousemove 800 500 key ctrl+w
status=0; wait "$session_pid" || status=$?
[ "$status" -eq 0 ] || fail "closing the window should quit with 0, got $status"
host_pid=""
quiet

# Run 6: a real click on a stock field of the preparation page selects the stored count, so that the
# typed number replaces it (the web view must not put the caret there on the click's release).
start_host run6 "$work/field.json|$work/clicked.json|$work/report6.json" / "$(realpath "$(dirname "$0")")/stock_road.js"
wait_for_file "$work/field.json"
read -r field_x field_y < <(screen_point "$work/field.json")
xdotool mousemove "$field_x" "$field_y" click 1
# The web view can deliver a key before a click sent just ahead of it.
wait_for_file "$work/clicked.json"
xdotool type --delay 40 7
wait_for_file "$work/report6.json"
quit_host
check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report6.json")))
assert r.get("value") == "7" and r.get("stock") == {"H7": 7}, r
PY

# Run 7: the home page's demo, drawn once, still shows after another page was on screen (a canvas can
# show blank in the web view after its page was hidden until it is drawn into again).
start_host run7 "$work/report7.json" / "$(realpath "$(dirname "$0")")/demo_road.js"
wait_for_file "$work/report7.json"
check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report7.json")))
assert "error" not in r, r["error"]
PY
read -r demo_x demo_y < <(screen_point "$work/report7.json")
shown_like_drawn() {
  local shown
  shown=$(import -window root -crop "1x1+$demo_x+$demo_y" -depth 8 txt:- | grep -o '([0-9]*,[0-9]*,[0-9]*' | head -1 | tr -d '(')
  python3 - "$work/report7.json" "$shown" <<'PY'
import json, sys
want = json.load(open(sys.argv[1]))["colour"]
got = [int(v) for v in sys.argv[2].split(",")]
sys.exit(0 if all(abs(a - b) <= 16 for a, b in zip(want, got)) else 1)
PY
}
wait_until "the demo on screen as drawn" shown_like_drawn
quit_host

# Run 8: the menu bar's Edit > Undo and Edit > Redo take back and bring back an edit of the board, as
# Ctrl+Z and Ctrl+Shift+Z do. The menu is driven by its keys (F10 opens the bar; Edit is the third
# menu), a pause between keys to let each menu open; keys go to the window under the pointer.
start_host run8 "$work/ready.json|$work/undone.json|$work/report8.json" / "$(realpath "$(dirname "$0")")/menu_road.js"
wait_for_file "$work/ready.json"
xdotool mousemove 800 500 key --delay 300 F10 Right Right Return
wait_for_file "$work/undone.json"
xdotool mousemove 800 500 key --delay 300 F10 Right Right Down Return
wait_for_file "$work/report8.json"
quit_host
check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report8.json")))
assert "error" not in r, r["error"]
assert r["mirrored"] == [-1, -1, -1, 189] and r["undone"] == [189, -1, -1, -1] and r["redone"] == [-1, -1, -1, 189], r
PY

# Run 9: a dialog opened by a click focuses its close button without the keyboard's focus ring; one
# opened by Enter shows the ring.
start_host run9 "$work/start.json|$work/closed.json|$work/report9.json" / "$(realpath "$(dirname "$0")")/focus_road.js"
wait_for_file "$work/start.json"
read -r start_x start_y < <(screen_point "$work/start.json")
xdotool mousemove "$start_x" "$start_y" click 1
wait_for_file "$work/closed.json"
xdotool key Return
wait_for_file "$work/report9.json"
quit_host
check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report9.json")))
assert "error" not in r, r["error"]
assert r["clicked"] == {"focused": "close", "ring": False} and r["typed"] == {"focused": "close", "ring": True}, r
PY

# Run 10: a picture dragged from another application's window (at the screen's top left, where the
# main window, centred, leaves room) and dropped on the main window shows the drop overlay on the way
# and starts a new work of that picture.
convert -size 60x40 gradient:red-blue "$work/drop-test.png"
start_host run10 "$work/report10.json" / "$(realpath "$(dirname "$0")")/drop_road.js"
wait_for_line "$work/run10.log" '^first-paint '
"$drag_source" "$work/drop-test.png" >"$work/drag-source.log" 2>&1 &
drag_pid=$!
xdotool search --sync --onlyvisible --name tovel-drag-source >/dev/null
xdotool mousemove 50 30 mousedown 1
# A drag starts after a few small moves, and the window under it follows each move.
for step in $(seq 1 20); do xdotool mousemove $((50 + step * 30)) $((30 + step * 22)); sleep 0.05; done
xdotool mouseup 1
wait_for_file "$work/report10.json"
kill "$drag_pid" 2>/dev/null || true
wait "$drag_pid" 2>/dev/null || true
quit_host
check "$work" <<'PY'
import json, os, sys
r = json.load(open(os.path.join(sys.argv[1], "report10.json")))
assert "error" not in r, r["error"]
assert r == {"overlay": True, "size": [52, 35], "overlayAfter": False}, r
PY

# Crashes on purpose, once the page has loaded: the crash log under the state folder gets the line and
# the stack, and the process ends by the signal itself (python sees it; the session bus would turn it
# into a status).
for crash in "segv 11 SIGSEGV" "abort 6 SIGABRT"; do
  read -r what number name <<<"$crash"
  state="$work/state-$what"
  XDG_STATE_HOME="$state" TOVEL_TEST_CRASH=$what dbus-run-session -- python3 -c '
import subprocess, sys
print("ended", subprocess.run(sys.argv[1:], timeout=60).returncode)' "$host" >"$work/crash-$what.log" 2>&1 \
    || fail "the $what run did not end"
  grep -qx "ended -$number" "$work/crash-$what.log" || fail "a crash by $name should end the process by signal $number"
  check "$state/tovel/log/crash.log" "$name" "$number" <<'PY'
import os, re, stat, sys
path, name, number = sys.argv[1:]
lines = open(path).read().split("\n")
assert re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d crashed by %s \(signal %s\)" % (name, number), lines[0]), lines[0]
assert any("tovel-test-host(" in line for line in lines[1:]), "no stack trace"
assert stat.S_IMODE(os.stat(path).st_mode) == 0o600
PY
done
echo "host end-to-end: ok"
