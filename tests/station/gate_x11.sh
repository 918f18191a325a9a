#!/usr/bin/env bash
# What the gate meets beyond the kiosk itself: two monitors, the screen while another program
# holds the database, and a computer clock set back or forward under a running kiosk (faketime).
# Usage: gate_x11.sh HADIRAMA HADIRAMA_ADMIN
station="$1"
admin="$2"
test=gate_x11
source "$(dirname "$0")/x11gate.sh"
fail() {
    echo "$test: $1" >&2
    cat "$work/station.log" >&2
    exit 1
}

# --- two monitors side by side (as the display's RandR monitors, which Qt and openbox both see);
# the school chooses the second to face the gate
start_x 2048x768
# (Xvfb takes a monitor once its output has been asked for: tried until it holds)
for _ in $(seq 20); do
    [ "$(xrandr --listmonitors 2>/dev/null | head -1)" = "Monitors: 2" ] && break
    xrandr --delmonitor KIRI >/dev/null 2>&1 || true
    xrandr --delmonitor KANAN >/dev/null 2>&1 || true
    xrandr --setmonitor KIRI 1024/271x768/203+0+0 screen >/dev/null 2>&1 || true
    xrandr --setmonitor KANAN 1024/271x768/203+1024+0 none >/dev/null 2>&1 || true
    sleep 0.2
done
[ "$(xrandr --listmonitors 2>/dev/null | head -1)" = "Monitors: 2" ] || fail "the display did not get two monitors"
"$admin" demo "$database" --students 8 --history 0 >/dev/null
export QT_LOGGING_RULES="hadirama.gate.info=true" # what the child at the gate is shown, in the log
start_kiosk --screen KANAN
x=$(xdotool search --name "Presensi Siswa" getwindowgeometry %@ | sed -n 's/.*Position: \([0-9]*\),.*/\1/p' | sort -n | tail -1)
[ "${x:-0}" -ge 1024 ] || fail "the kiosk is not on the monitor chosen (KANAN, from x 1024) but at x ${x:-?}"
# a right click, then a click, on the other monitor: no window manager's menu takes the keyboard
xdotool mousemove 500 400 click 3
sleep 0.5
scan 1 "after a right click on the other monitor"
xdotool mousemove 300 300 click 1
sleep 0.5
scan 2 "after a click on the other monitor"

# --- the screen while another program holds the database's write lock for 4 s: the child sees his
# own number at once (never the child before him), then that it is saved and waits, then his name
python3 - "$database" "$work/locked" <<'PY' &
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=10)
c.execute("begin exclusive")
open(sys.argv[2], "w").close()
time.sleep(4)
c.execute("commit")
PY
locker=$!
pids+=("$locker")
for _ in $(seq 100); do [ -e "$work/locked" ] && break; sleep 0.05; done
before=$(wc -l <"$work/station.log")
number=$(card 3)
type_card 3
shown() { tail -n +"$((before + 1))" "$work/station.log" | grep "^hadirama.gate: " | sed 's/^hadirama.gate: //'; }
sleep 1
[ "$(shown | head -1)" = "$number" ] || fail "the screen did not show $number at once; it showed: $(shown | tr '\n' '|')"
shown | grep -qx "$number tersimpan, menunggu database" ||
    fail "the screen did not say $number waits while the database was held; it showed: $(shown | tr '\n' '|')"
is_marked "$number" && fail "$number marked while the database was held by another program"
wait "$locker"
await_marked 3 "once the database was free"
kill -TERM "$kiosk"
wait "$kiosk" || true

# --- the computer's clock set back and forward under the kiosk; the station keeps its own line and
# says so, makes no sheets for a day before the last one made, and a fresh start takes the clock
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$faketime_lib" ] || fail "faketime is missing (scripts/setup installs it)"
# the fake wall clock at DAY TIME (today's date by the real clock), as an offset from the real one
set_wall() { printf "%+d\n" "$(($(date -d "$1 $2" +%s) - $(date +%s)))" >"$work/faketime"; }
today=$(date +%F)
yesterday=$(date -d yesterday +%F)
set_wall today 07:00:00
started=$(date +%s)
: >"$work/station.log"
ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$work/faketime" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 start_kiosk
arrival() { # the day and time number $1 arrived, as the database has them
    python3 - "$database" "$1" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
r = c.execute("select h.tanggal, h.jam_masuk from tabsenharian h join qrdaftarsiswa d on d.kodeperiode = "
              "h.kodeperiode where d.noinduk = ? and h.jam_masuk is not null order by h.tanggal", (sys.argv[2],))
print(" ".join("%s %s" % row for row in r.fetchall()))
PY
}
# the student on line N scans (see scan); his arrival must be on today's date whatever the clock says
scan_today() {
    scan "$1" "$2"
    [ "$(arrival "$(card "$1")" | cut -c1-10)" = "$today" ] ||
        fail "a scan $2 was put on $(arrival "$(card "$1")")"
}
scan 4 "at 07.00 by the computer's clock"
first=$(arrival "$(card 4)")
# set back an hour: his second scan must not move his arrival before the first
set_wall today 06:00:30
sleep 1
type_card 4
sleep 2
second=$(arrival "$(card 4)")
[ "${second:11:2}" = "07" ] || fail "a scan after the clock was set back an hour moved $(card 4)'s arrival from $first to $second"
grep -q "clock: the computer's clock jumped -3" "$work/station.log" || fail "the clock set back an hour was not logged"
# set back across midnight: no sheets for yesterday, the scan on today
set_wall yesterday 23:59:00
sleep 6
scan_today 5 "after the clock was set back across midnight"
grep -q "^hadirama.gate: Jam komputer berubah: " "$work/station.log" || fail "the teacher's screen did not say the clock jumped"
# set forward a day: the scan is today's, not tomorrow's
set_wall tomorrow 07:05:00
sleep 1
scan_today 6 "after the clock was set forward a day"
# the clock set right again: followed again, the banner gone
set_wall today "$(date -d "@$(($(date -d "today 07:00:00" +%s) + $(date +%s) - started))" +%T)"
sleep 6
grep -q "clock: the computer's clock is back" "$work/station.log" || fail "the clock set right again was not noticed"
kill -TERM "$kiosk"
wait "$kiosk" || true
# started afresh on yesterday's date: the station takes the clock, and makes no sheets for a day
# before the last one made (it says why instead)
set_wall yesterday 07:10:00
: >"$work/station.log"
ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$faketime_lib" FAKETIME_TIMESTAMP_FILE="$work/faketime" \
    FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 start_kiosk
grep -q "^hadirama.gate: Lembar absensi $(date -d "$today" +%d/%m/%Y) sudah ada" "$work/station.log" ||
    fail "started on yesterday's date, the kiosk did not say today's sheets exist"
python3 - "$database" "$yesterday" <<'PY' || fail "sheets were made for yesterday"
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
sys.exit(c.execute("select count(*) from tabsenharian where tanggal = ?", (sys.argv[2],)).fetchone()[0])
PY
kill -TERM "$kiosk"
wait "$kiosk" || true

echo "$test: on two monitors the kiosk faced the gate from the one chosen and a click on the other took no card; under another program's write lock the child saw his number at once and that it waited; with the clock set back an hour, across midnight and forward a day the arrivals stayed today's and in order, the teacher was told, and no sheets were made for a day before the last"
