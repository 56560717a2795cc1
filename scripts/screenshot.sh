#!/usr/bin/env bash
# Runs the real program under Xvfb against the fake bridge (one device, a few
# hundred realistic lines, then a slow trickle), presses F5 and writes PNGs of
# the main window to screenshots/: empty, capturing, with the data window.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=${OUT:-screenshots}
mkdir -p "$OUT"
APP=$(readlink -f "$BUILD/tessaview")
FAKE_DIR=$(readlink -f "$BUILD/tests/fakeadb")
[ -x "$APP" ] && [ -x "$FAKE_DIR/adb" ] || { echo "build tessaview and fakeadb first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/tessaview-shots.XXXXXX)
python3 scripts/gen_logcat.py 400 > "$WORK/log.txt"
cat > "$WORK/scenario.txt" <<SCEN
[devices]
out List of devices attached\r\n
out emulator-5554\tdevice\r\n
out R58M41ABCDE\tdevice\r\n
out \r\n

[logcat]
file $WORK/log.txt
tick forever 700 12-12 21:59:59.000 I/Heartbeat( 4321): tick {n} 정상 동작 중\r\n
SCEN

DISPLAY_NUM=${DISPLAY_NUM:-97}
Xvfb ":$DISPLAY_NUM" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
cleanup() { kill "$APP_PID" 2>/dev/null || true; kill "$XVFB" 2>/dev/null || true; rm -rf "$WORK"; }
APP_PID=0
trap cleanup EXIT
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The settings of this run live in the temporary folder, not in the user's home.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
PATH="$FAKE_DIR:$PATH" TESSAVIEW_FAKEADB_SCENARIO="$WORK/scenario.txt" "$APP" &
APP_PID=$!

WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --onlyvisible --name 'Tessaview' 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break
  sleep 0.1
done
[ -n "$WIN" ] || { echo "window did not appear" >&2; exit 1; }
shot() { import -window root "$OUT/$1.png"; echo "wrote $OUT/$1.png"; }

sleep 2.5            # the device listing runs one second after the first show
shot main-empty
xdotool windowfocus --sync "$WIN"
xdotool key F5
sleep 3
shot main-capturing
xdotool key F9
sleep 1
shot main-datawindow
xdotool key F9
xdotool key F6
sleep 1
shot main-stopped
