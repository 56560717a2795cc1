#!/usr/bin/env python3
"""Writes realistic `logcat -v time` lines (CR LF) for screenshots and manual runs."""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 400
rnd = random.Random(7)
procs = [(612, "ActivityManager"), (612, "WindowManager"), (801, "SystemUI"), (4321, "MyApp"),
         (4321, "OkHttp"), (4321, "RecyclerView"), (950, "TelephonyProvider"), (4400, "SyncService"),
         (151, "logd"), (612, "PackageManager"), (4321, "Glide"), (801, "KeyguardViewMediator")]
messages = [
    "Start proc 4321:com.example.app/u0a61 for activity com.example.app/.MainActivity",
    "Displayed com.example.app/.MainActivity: +412ms",
    "--> GET https://api.example.com/v1/items?page=2&size=20 http/1.1",
    "<-- 200 OK https://api.example.com/v1/items?page=2&size=20 (183ms)",
    '{"id":1042,"name":"주문 목록","items":[{"sku":"A-17","qty":2},{"sku":"B-03","qty":1}],"total":38500}',
    "onResume: 화면이 다시 표시되었습니다.",
    "Background concurrent copying GC freed 23120(1181KB) AllocSpace objects, 12(240KB) LOS objects",
    "Skipped 34 frames!  The application may be doing too much work on its main thread.",
    "Load failed for https://cdn.example.com/img/banner_01.png with size [1080x540]",
    "java.net.SocketTimeoutException: timeout\tat okhttp3.internal.http2.Http2Stream.waitForIo",
    "Sync finished: account=user@example.com authority=com.example.sync elapsed=842ms",
    "Signal strength changed: level=3 dbm=-91",
    "Keyguard shown, reason=screen_off",
    "사용자 로그인 성공: userId=58213",
    "Scrolled to position 120 (adapter size 240)",
]
levels = "VDDDIIIIWWE"
print("--------- beginning of main", end="\r\n")
for i in range(n):
    pid, tag = rnd.choice(procs)
    lvl = rnd.choice(levels)
    if tag == "OkHttp" and lvl == "E":
        lvl = "W"
    msg = rnd.choice(messages)
    ms = i * 37
    t = "12-12 21:%02d:%02d.%03d" % ((ms // 60000) % 60, (ms // 1000) % 60, ms % 1000)
    print("%s %s/%s(%5d): %s" % (t, lvl, tag, pid, msg), end="\r\n")
