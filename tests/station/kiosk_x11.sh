#!/usr/bin/env bash
# The kiosk as a school PC runs it: an X server (Xvfb) with a window manager (openbox, Debian's
# defaults), `hadirama --kiosk` started and left alone (as an autostart kiosk is), and a barcode
# scanner that types through the X server (xdotool, a character every few milliseconds). Every
# scan is marked without anyone clicking, also while the day's sheets are still offered.
# Usage: kiosk_x11.sh HADIRAMA HADIRAMA_ADMIN
set -euo pipefail
station="$1"
admin="$2"
for tool in Xvfb openbox xdotool xmessage python3; do
    command -v "$tool" >/dev/null || { echo "kiosk_x11: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
work="$(mktemp -d)"
pids=()
mounted=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -z "$mounted" ] || umount -l "$mounted" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# a display of its own: the first free number from 90
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

home="$work/home"
database="$home/DBFile/Hadirama.mdb"
"$admin" demo "$database" --students 12 --history 0 >/dev/null
# the students marked today, one number a line, sorted
marked() {
    python3 - "$database" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute("select noinduk from qrabsenharian where jam_masuk is not null and jam_masuk <> ''").fetchall()
print("\n".join(sorted(r[0] for r in rows)))
PY
}

# the kiosk, started and left alone; today's sheets are not made yet, so it offers them
start_kiosk() {
    QT_QPA_PLATFORM=xcb HADIRAMA_HELD_FOLDER="$work/held" "$station" --kiosk --home "$home" >>"$work/station.log" 2>&1 &
    kiosk=$!
    pids+=($kiosk)
    for _ in $(seq 100); do xdotool search --name "Presensi Siswa" >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 2
}
start_kiosk

# the student on line N of the roster scans his card, a character every 4 ms and Enter, as a
# scanner types it; he must be marked within 10 s, else the test fails saying when
type_card() {
    xdotool type --delay 4 "$("$admin" students "$database" | sed -n "$1p" | cut -f1)"
    xdotool key Return
}
await_marked() {
    local n
    n=$("$admin" students "$database" | sed -n "$1p" | cut -f1)
    for _ in $(seq 100); do
        marked | grep -qx "$n" && return 0
        sleep 0.1
    done
    echo "kiosk_x11: $n not marked $2; marked: $(marked | tr '\n' ' ')" >&2
    echo "kiosk_x11: the keyboard is with: $(xdotool getwindowfocus getwindowname 2>&1)" >&2
    cat "$work/station.log" >&2
    exit 1
}
scan() {
    type_card "$1"
    await_marked "$1" "$2"
}

# three cards, one after another, nobody having clicked
scan 1 "by the kiosk left alone"
scan 2 "by the kiosk left alone"
scan 3 "by the kiosk left alone"

# a second station on the same home (a menu click) ends at once and takes no keys
status=0
timeout 20 env QT_QPA_PLATFORM=xcb "$station" --kiosk --home "$home" >"$work/second.log" 2>&1 || status=$?
if [ "$status" -ne 3 ] || ! grep -q "a station already runs" "$work/second.log"; then
    echo "kiosk_x11: a second station on the same home: status $status" >&2
    cat "$work/second.log" >&2
    exit 1
fi
scan 4 "after a second station was started"

# minimised by the window manager (a minimise button, Super+D): the kiosk comes back and scans go on
xdotool windowminimize "$(xdotool search --name "Presensi Siswa" | head -1)"
sleep 1.5
scan 5 "after the kiosk was minimised"

# another program's window (a message) opens behind the kiosk and takes the keyboard: the kiosk
# takes it back
xmessage -center "Pesan dari program lain" >/dev/null 2>&1 &
pids+=($!)
sleep 1.5
scan 6 "after another program's window opened behind the kiosk"

# another desktop (a key, a pager): the kiosk is on every desktop, with the keyboard
xdotool set_desktop 1 2>/dev/null || true
sleep 1
scan 8 "after switching to another desktop"
xdotool set_desktop 0 2>/dev/null || true

# the home's disk full (a small file system on the queue's folder; mounting needs root): the
# kiosk holds the scans; ended by SIGTERM it keeps them in a file, and the next start, with
# room again, marks them
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$home/Antrian" 2>/dev/null; then
    mounted="$home/Antrian"
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    dd if=/dev/zero of="$home/Antrian/.filler" bs=4k 2>/dev/null || true
    start_kiosk
    type_card 9
    type_card 10
    sleep 1
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    if ! grep -q "2 scan(s) the queue had not taken kept in $work/held/" "$work/station.log"; then
        echo "kiosk_x11: SIGTERM with two scans held on a full disk did not keep them" >&2
        cat "$work/station.log" >&2
        exit 1
    fi
    umount "$home/Antrian"
    mounted=""
    start_kiosk
    await_marked 9 "after SIGTERM kept it on a full disk"
    await_marked 10 "after SIGTERM kept it on a full disk"
    held="; held on a full disk, kept at SIGTERM, marked at the next start"
fi
echo "kiosk_x11: $(marked | tr '\n' ' ')marked, nobody clicked; a second station on the same home ended at once; minimised, behind another program's window or on another desktop, it kept the keyboard${held:-}"
