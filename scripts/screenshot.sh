#!/usr/bin/env bash
# Runs the real program under Xvfb against the fake bridge (one device, a few
# hundred realistic lines, then a slow trickle), presses F5 and writes PNGs of
# the main window to screenshots/: empty, capturing, with the data window,
# stopped, at a crash start, then the package window (all, filtered) and the notice window of an
# install, the whole table pasted into the editor as one long line (shown
# broken, under its notice), with filter conditions from the table's menu and
# the filter builder beside the table; then types a URL, a JSON and an XML text into the editor and
# shows each tool tab with its result, and the browser pane with a page served
# on 127.0.0.1; then the theme menu, the dark skin, two built-in looks and a
# light skin; last, a fresh start on the log file: the capture level's list,
# the header after 컬럼 최적화 and a column's value list with its search box.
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
# A crash in the middle of the log: an app's exception and a native one.
python3 - "$WORK/log.txt" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, newline="").read().split("\r\n")
t = lines[300].split(" ")[0] + " " + lines[300].split(" ")[1]
crash = [
    "E/AndroidRuntime( 4321): FATAL EXCEPTION: main",
    "E/AndroidRuntime( 4321): Process: com.example.app, PID: 4321",
    "E/AndroidRuntime( 4321): java.lang.IllegalStateException: 주문 목록이 비어 있습니다",
    "E/AndroidRuntime( 4321): \tat com.example.app.OrderListFragment.onViewCreated(OrderListFragment.java:88)",
    "E/AndroidRuntime( 4321): \tat androidx.fragment.app.Fragment.performViewCreated(Fragment.java:3128)",
    "W/ActivityManager(  612):   Force finishing activity com.example.app/.MainActivity",
    "I/ActivityManager(  612): Process com.example.app (pid 4321) has died: fg  TOP",
    "F/libc    ( 4400): Fatal signal 11 (SIGSEGV), code 1 (SEGV_MAPERR), fault addr 0x0 in tid 4400 (SyncService)",
    "F/DEBUG   ( 5300): *** *** *** *** *** *** *** *** *** *** *** *** *** *** *** ***",
    "F/DEBUG   ( 5300): pid: 4400, tid: 4400, name: SyncService  >>> com.example.sync <<<",
]
lines[301:301] = [t + " " + c for c in crash]
open(path, "w", newline="").write("\r\n".join(lines))
PY
for p in android android.tts com.android.phone com.android.settings com.android.systemui com.google.android.gms \
         com.samsung.android.app.notes com.sec.android.gallery3d com.skt.tmap com.sktelecom.tguard \
         com.example.app com.example.maps com.example.sync com.example.widget com.kakao.talk com.naver.map \
         com.nhn.android.search com.coupang.mobile kr.co.baemin viva.republica.toss com.example.shop.debug \
         org.mozilla.firefox com.spotify.music net.daum.android.map com.example.camera; do
  printf 'package:%s\r\n' "$p"
done > "$WORK/packages.txt"
mkdir -p "$WORK/My Builds"
printf 'PK' > "$WORK/My Builds/demo app.apk"
cat > "$WORK/scenario.txt" <<SCEN
[devices]
out List of devices attached\r\n
out emulator-5554\tdevice\r\n
out R58M41ABCDE\tdevice\r\n
out \r\n

[shell ps]
out USER      PID   PPID  VSIZE  RSS   WCHAN              PC  NAME\r\n
out root      1     0     8904   788   SyS_epoll_ 0000000000000000 S /init\r\n
out logd      151   1     18232  3252   SyS_rt_si 0000000000000000 S /system/bin/logd\r\n
out root      250   1     1535208 61604 poll_sched 0000000000000000 S zygote\r\n
out system    612   250   1735712 131480 SyS_epoll_ 0000000000000000 S system_server\r\n
out u0_a23    801   250   1593452 89640 SyS_epoll_ 0000000000000000 S com.android.systemui\r\n
out radio     950   250   1480020 52900 SyS_epoll_ 0000000000000000 S com.android.phone\r\n
out u0_a61    4321  250   1450260 60320 SyS_epoll_ 0000000000000000 S com.example.app\r\n
out u0_a62    4400  250   1420988 48112 SyS_epoll_ 0000000000000000 S com.example.sync:remote\r\n
out shell     5001  1     9048   1696  SyS_epoll_ 0000000000000000 S /system/bin/sh\r\n
out u0_a70    5100  250   1420988 48112 SyS_epoll_ 0000000000000000 S com.example.widget\r\n
out u0_a71    5200  250   1420988 48112 SyS_epoll_ 0000000000000000 S com.example.maps\r\n

[pm list packages]
file $WORK/packages.txt

[install]
out Performing Streamed Install\n
sleep 300
out Success\n
sleep 5000

[uninstall]
out Success\r\n

[logcat]
file $WORK/log.txt
tick forever 700 12-12 21:59:59.000 I/Heartbeat( 4321): tick {n} 정상 동작 중\r\n
SCEN

DISPLAY_NUM=${DISPLAY_NUM:-97}
Xvfb ":$DISPLAY_NUM" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
cleanup() {
  kill "$APP_PID" 2>/dev/null || true; kill "$WEB_PID" 2>/dev/null || true
  kill "$XVFB" 2>/dev/null || true; rm -rf "$WORK"
}
APP_PID=0
WEB_PID=0
trap cleanup EXIT
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# A display already taken makes our Xvfb quit, and the shots and keys would
# go to someone else's screen.
kill -0 "$XVFB" 2>/dev/null || { echo "Xvfb could not start on :$DISPLAY_NUM (in use?)" >&2; exit 1; }

# The settings of this run live in the temporary folder, not in the user's home.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
# Starts the program against the fake adb and waits for its window.
start_app() {
  PATH="$FAKE_DIR:$PATH" TESSAVIEW_FAKEADB_SCENARIO="$WORK/scenario.txt" "$APP" "$@" &
  APP_PID=$!
  WIN=""
  for _ in $(seq 100); do
    WIN=$(xdotool search --onlyvisible --name 'Tessaview' 2>/dev/null | head -1 || true)
    [ -n "$WIN" ] && return 0
    sleep 0.1
  done
  echo "window did not appear" >&2
  exit 1
}
start_app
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
# F9 again hides the data window; give the window its turn before F6.
xdotool key F9
sleep 1
xdotool key F6
sleep 1
shot main-stopped
# Back through the crash starts (Ctrl+Shift+F7) to the app's exception, so
# the three red marks show together with the status bar's counts; then the
# table's end again for the steps below.
xdotool key ctrl+shift+F7 ctrl+shift+F7 ctrl+shift+F7
sleep 1
shot main-crashes
xdotool key ctrl+End
sleep 0.5

# The device group's buttons, from the window's top left corner.
UNINSTALL_AT="295 62"
INSTALL_AT="295 41"
xdotool mousemove --window "$WIN" $UNINSTALL_AT click 1
sleep 2
shot packages
xdotool type --delay 60 example
sleep 0.5
shot packages-filtered
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$WIN" $INSTALL_AT click 1
sleep 1.5
xdotool type --delay 20 "$WORK/My Builds/demo app.apk"
xdotool key Return
sleep 1.2
shot install
sleep 9               # the install notice stays three seconds after the install ends
# Every row of the table pasted into the editor as one line (the table's
# menu: copy, the two editor pastes): a line too long to lay out at once, so
# the editor shows it broken into pieces, read-only, under its notice, in
# the widened data window. F11 and F9 narrow and hide it again for the steps
# below.
xdotool mousemove --window "$WIN" 825 421 click 1; sleep 0.5
xdotool key ctrl+a; sleep 0.5
xdotool mousemove --window "$WIN" 825 421 click 3; sleep 0.5
xdotool key Down Down Down Return
sleep 1.5
xdotool key F12
sleep 1.5
shot editor-longline
xdotool key F11
sleep 0.5
xdotool key F9
sleep 1
# Filter conditions from the table's menu (a right click on a cell, then the
# keyboard; copy and the two editor pastes come first), switched on, then the
# filter builder beside the table. Places are relative to the window at its
# designed size: a message cell, a level cell, the filter panel's switch, the
# ribbon's 필터.
click() { xdotool mousemove --window "$WIN" "$2" "$3" click "$1"; sleep 0.5; }
click 1 825 421          # one row selected, so that the filter commands are on
click 3 825 421
xdotool key Down Down Down Down Down Down Return; sleep 1   # 필터 추가 - like: the text dialog
xdotool key ctrl+a; xdotool type --delay 30 "example"; xdotool key Return; sleep 0.5
click 3 99 421
xdotool key Down Down Down Down Down Return; sleep 0.5      # 필터 추가 - not equal
click 1 163 182
shot main-filterpanel
click 1 925 48
sleep 0.5
shot main-filterbuilder
click 1 925 48          # the builder goes again

# The data window's tools, 1000 pixels wide. Positions are relative to the
# window, for the designed layout on this screen.
tap() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; sleep 0.4; }
editor_text() { tap 410 266; xdotool key ctrl+a; xdotool type --delay 1 "$1"; sleep 0.5; }
xdotool key F12
sleep 1.5
editor_text 'https://user@api.example.com:8443/v1/items?page=2&size=20&q=%EA%B0%80%20%EB%82%98&sort=name#top'
tap 40 543             # "URL DECODE"
tap 66 487             # split
sleep 0.8
shot tool-url

tap 110 381            # "JSON 보기"
# Korean text goes in as escapes and references: the views show it resolved.
editor_text '{"id":1042,"name":"\uC8FC\uBB38 \uBAA9\uB85D","paid":true,"items":[{"sku":"A-17","qty":2,"price":12.5},{"sku":"B-03","qty":1,"price":7}],"note":null,"tags":[]}'
tap 56 408             # convert
sleep 1
shot tool-json
tap 170 470            # "트리"
sleep 0.5
shot tool-json-tree
tap 410 441            # filter
xdotool type --delay 20 'sku'
sleep 0.8
shot tool-json-filter

tap 186 381            # "XML 보기"
editor_text '<?xml version="1.0"?><order id="1042" paid="true"><!-- order 1042 --><item sku="A-17" qty="2">&#xBCFC;&#xD39C; &amp; &#xB178;&#xD2B8;</item><item sku="B-03" qty="1"/><note>a &lt; b</note></order>'
tap 56 408
sleep 1
shot tool-xml
tap 170 470
sleep 0.5
shot tool-xml-tree

# Settings survive a restart: 종료 saves them at close, and the next start puts
# the window and the data window at its width back.
# The window goes away within the click, and xdotool may complain about that.
xdotool mousemove --window "$WIN" 1130 48 click 1 2>/dev/null || true   # "종료"
for _ in $(seq 300); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && { echo "the window did not close" >&2; exit 1; }
[ -f "$XDG_CONFIG_HOME/Tessaview/Tessaview.conf" ] || { echo "no settings were written" >&2; exit 1; }
start_app
sleep 2.5
shot main-restored
xdotool windowfocus --sync "$WIN"

# The browser pane beside a narrower data window, on a page served here.
mkdir -p "$WORK/site"
cat > "$WORK/site/status.html" <<'HTML'
<!DOCTYPE html><html><head><meta charset="utf-8"><title>Device status</title>
<style>body{font-family:sans-serif;margin:24px;color:#223}h1{font-size:20px}td{padding:4px 12px;border-bottom:1px solid #dde}</style>
</head><body><h1>emulator-5554</h1><table><tr><td>model</td><td>sdk_gphone64</td></tr>
<tr><td>android</td><td>14</td></tr><tr><td>battery</td><td>87 %</td></tr></table></body></html>
HTML
WEB_PORT=${WEB_PORT:-8765}
python3 -m http.server "$WEB_PORT" --bind 127.0.0.1 --directory "$WORK/site" >/dev/null 2>&1 &
WEB_PID=$!
sleep 1
xdotool key F11
sleep 1
editor_text "127.0.0.1:$WEB_PORT/status.html"
tap 72 153             # "내장 브라우저로 보기"
sleep 4
shot browser

# Themes: the theme menu with its skins, then the dark skin (with the package
# window), two of the built-in looks and a light skin. The browser pane goes
# so that the table shows beside the data window.
# The browser engine gives the window a new native window: find it again.
WIN=$(xdotool search --onlyvisible --name 'Tessaview' 2>/dev/null | head -1)
xdotool windowfocus --sync "$WIN"
xdotool key F8
sleep 1
# Inside the theme button in every look: the wider looks move it right.
THEME_AT="1086 48"
theme_menu() { xdotool mousemove --window "$WIN" $THEME_AT click 1; sleep 0.8; }
# Down past the five looks to "Skins", Right opens it on its first skin.
theme_menu
xdotool key Down Down Down Down Down Down Right
sleep 0.8
shot theme-menu
xdotool key Down Return            # the second skin: Midnight
sleep 2
shot skin-midnight
xdotool key ctrl+s                 # nothing shown to save: an alert in the skin's colours
sleep 1
shot skin-midnight-alert
xdotool mousemove --window "$WIN" $UNINSTALL_AT click 1
sleep 2
shot skin-midnight-packages
xdotool key Escape
sleep 0.5
theme_menu
xdotool key Down Down Down Down Return   # Office11
sleep 2
shot look-office11
theme_menu
xdotool key Down Return                  # Flat
sleep 2
shot look-flat
theme_menu
xdotool key Down Down Down Down Down Down Right Down Down Down Down Return   # Sand
sleep 2
shot skin-sand

# Reading a log file: a fresh start on it in the default look, the data
# window away. The capture level's list open; the header after 컬럼 최적화
# (every caption whole beside its filter button, the sort mark on Tag); the
# message column's value list, narrowed by its search box.
kill "$APP_PID" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
export HOME="$WORK/home2" XDG_CONFIG_HOME="$WORK/home2/.config"
mkdir -p "$XDG_CONFIG_HOME"
start_app "$WORK/log.txt"
sleep 3
xdotool windowfocus --sync "$WIN"
LEVEL_AT="562 65"
BESTFIT_AT="1000 64"
TAG_HEADER_AT="570 207"
TEXT_HEADER_AT="941 207"
TEXT_BUTTON_AT="1197 207"
xdotool mousemove --window "$WIN" $LEVEL_AT click 1
sleep 0.8
shot level-chooser
xdotool key Escape
sleep 0.3
xdotool mousemove --window "$WIN" $TAG_HEADER_AT click 1      # sorted by tag: the mark shows
sleep 1
xdotool mousemove --window "$WIN" $BESTFIT_AT click 1
sleep 1
xdotool mousemove --window "$WIN" $TEXT_HEADER_AT
sleep 0.5
shot bestfit-header
xdotool mousemove --window "$WIN" $TEXT_BUTTON_AT click 1
sleep 0.8
xdotool type --delay 60 "Activity"
sleep 0.5
shot value-list-search
xdotool key Escape
