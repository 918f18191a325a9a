#!/usr/bin/env bash
# The kiosk as a school PC runs it: an X server (Xvfb) with a window manager (openbox, Debian's
# defaults), `hadirama --kiosk` started and left alone (as an autostart kiosk is), and a barcode
# scanner that types through the X server (xdotool, a character every few milliseconds). Every
# scan is marked without anyone clicking, also while the day's sheets are still offered.
# Usage: kiosk_x11.sh HADIRAMA HADIRAMA_ADMIN
station="$1"
admin="$2"
test=kiosk_x11
source "$(dirname "$0")/x11gate.sh"

start_x
"$admin" demo "$database" --students 16 --history 0 >/dev/null
start_kiosk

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

# the desktop shown (Super+D, openbox's ToggleShowDesktop): the kiosk comes back with the keyboard
xdotool key super+d
sleep 2
scan 7 "after the desktop was shown (Super+D)"

# a screen saver of one second: the kiosk keeps it off while it runs, and an idle gate's next card
# is whole (the key that wakes a blank screen is lost)
xset s 1 1
sleep 3
if xset q | grep -q "timeout:  1 "; then
    echo "kiosk_x11: the screen saver was left on under the kiosk" >&2
    xset q >&2
    exit 1
fi
scan 13 "after the gate stood idle with a screen saver of one second"

# a pop-up takes the keyboard in the middle of a card: the rest of that card goes to it, and the
# half left in the box must not join the next card
xdotool type --delay 4 "10"
xmessage -center "Pembaruan tersedia" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "xmessage" ] && break; sleep 0.01; done
xdotool type --delay 4 "05"
xdotool key Return
sleep 1.5
scan 14 "after a pop-up cut the card before it"

# a second station started by hand (no --kiosk) beside the kiosk says so on top for a moment and
# ends, taking no key from the gate
status=0
(timeout 20 env QT_QPA_PLATFORM=xcb "$station" --home "$home" >"$work/second-window.log" 2>&1) &
second=$!
sleep 1
scan 15 "while a second, windowed station said it was refused"
wait "$second" || status=$?
if [ "$status" -ne 3 ]; then
    echo "kiosk_x11: a second, windowed station ended with $status, not 3 within its few seconds" >&2
    cat "$work/second-window.log" >&2
    exit 1
fi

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

    # the X server dies (a crash, the session cut) while two scans are held: they are kept as at
    # SIGTERM, and marked at the next start on a new display
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    mount -t tmpfs -o size=256k tmpfs "$home/Antrian"
    mounted="$home/Antrian"
    dd if=/dev/zero of="$home/Antrian/.filler" bs=4k 2>/dev/null || true
    : >"$work/station.log"
    start_kiosk
    type_card 11
    type_card 12
    sleep 1
    kill -KILL "$xvfb"
    status=0
    wait "$kiosk" || status=$?
    if ! grep -q "2 scan(s) the queue had not taken kept in $work/held/" "$work/station.log"; then
        echo "kiosk_x11: the X server died with two scans held (the station ended with $status): not kept" >&2
        cat "$work/station.log" >&2
        exit 1
    fi
    umount "$home/Antrian"
    mounted=""
    start_x
    start_kiosk
    await_marked 11 "after the X server died with it held"
    await_marked 12 "after the X server died with it held"
    held="; held on a full disk, kept at SIGTERM and when the X server died, marked at the next start"
fi
# an office PC's windowed station, closed by the window manager (Alt+F4): a card scanned while
# "Tutup stasiun absensi?" is open is taken as a card, never as the answer
kill -TERM "$kiosk"
wait "$kiosk" || true
office="$work/office"
"$admin" demo "$office/DBFile/Hadirama.mdb" --students 3 --history 0 >/dev/null
QT_QPA_PLATFORM=xcb "$station" --home "$office" >>"$work/office.log" 2>&1 &
windowed=$!
pids+=($windowed)
for _ in $(seq 100); do xdotool search --name "Presensi Siswa" >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1.5
xdotool key alt+F4
sleep 1
card="$("$admin" students "$office/DBFile/Hadirama.mdb" | sed -n 1p | cut -f1)"
xdotool type --delay 4 "$card"
xdotool key Return
sleep 1.5
if ! kill -0 "$windowed" 2>/dev/null; then
    echo "kiosk_x11: a card's Enter answered \"Tutup stasiun absensi?\" and ended the station" >&2
    cat "$work/office.log" >&2
    exit 1
fi
for _ in $(seq 50); do is_marked "$card" "$office/DBFile/Hadirama.mdb" && break; sleep 0.1; done
if ! is_marked "$card" "$office/DBFile/Hadirama.mdb"; then
    echo "kiosk_x11: the card scanned while the close question was open was not marked" >&2
    cat "$work/office.log" >&2
    exit 1
fi
xdotool key Escape
sleep 0.5
kill -0 "$windowed" 2>/dev/null || { echo "kiosk_x11: Escape on the close question ended the station" >&2; exit 1; }
kill -TERM "$windowed"
wait "$windowed" || true

# the first boot: the kiosk starts before its database is made; the cards scanned meanwhile wait
# for it (not typed into the path box), and are marked once the database appears at its path
mainhome="$home"
maindatabase="$database"
home="$work/firstboot"
database="$home/DBFile/Hadirama.mdb"
mkdir -p "$home"
: >"$work/station.log"
start_kiosk
for card in 1001 1002; do
    xdotool type --delay 4 "$card"
    xdotool key Return
done
sleep 1
"$admin" demo "$database" --students 4 --history 0 >/dev/null
for card in 1001 1002; do
    for _ in $(seq 200); do is_marked "$card" && break; sleep 0.1; done
    if ! is_marked "$card"; then
        echo "kiosk_x11: $card, scanned at the first boot before the database was made, was not marked" >&2
        cat "$work/station.log" >&2
        exit 1
    fi
done
kill -TERM "$kiosk"
wait "$kiosk" || true
home="$mainhome"
database="$maindatabase"

# the home's disk full at the start (an autostarted kiosk after a reboot), on a real file system:
# ext4 in a file, mounted as a loop device (root only). The engine maps its log's index there; the
# kiosk must start, say so, hold the scans, keep them at SIGTERM and mark them once there is room.
fullstart=""
if [ "$(id -u)" -eq 0 ] && command -v mkfs.ext4 >/dev/null && truncate -s 8M "$work/disk.img" &&
    mkfs.ext4 -q -F "$work/disk.img" >/dev/null 2>&1 && mkdir -p "$work/disk" &&
    mount -o loop "$work/disk.img" "$work/disk" 2>/dev/null; then
    mounted="$work/disk"
    mainhome="$home"
    maindatabase="$database"
    home="$work/disk/home"
    database="$home/DBFile/Hadirama.mdb"
    "$admin" demo "$database" --students 4 --history 0 >/dev/null
    start_kiosk
    scan 1 "on a small ext4 disk"
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    cards=($("$admin" students "$database" | cut -f1)) # read while the disk has room
    dd if=/dev/zero of="$work/disk/.filler" bs=16k 2>/dev/null || true
    : >"$work/station.log"
    start_kiosk
    for card in "${cards[1]}" "${cards[2]}"; do
        xdotool type --delay 4 "$card"
        xdotool key Return
    done
    sleep 3
    if ! kill -0 "$kiosk" 2>/dev/null; then
        wait "$kiosk" || status=$?
        echo "kiosk_x11: the kiosk started on a full disk ended with ${status:-?}" >&2
        cat "$work/station.log" >&2
        exit 1
    fi
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    # kept either way: in the queue, when its file still had room of its own inside the full disk
    # (pages or a write-ahead log an earlier run left), or, when not even that, in the file the
    # station writes at SIGTERM; the next start marks them
    if ! grep -q -e "2 scan(s) the queue had not taken kept in " -e "2 scan(s) waiting for the database" \
        "$work/station.log"; then
        echo "kiosk_x11: two scans on a kiosk started on a full disk were not kept at SIGTERM" >&2
        cat "$work/station.log" >&2
        exit 1
    fi
    rm -f "$work/disk/.filler"
    start_kiosk
    await_marked 2 "after the kiosk started on a full disk"
    await_marked 3 "after the kiosk started on a full disk"
    kill -TERM "$kiosk"
    wait "$kiosk" || true
    umount "$work/disk"
    mounted=""
    home="$mainhome"
    database="$maindatabase"
    fullstart="; started on a full ext4 disk it held the scans and marked them once there was room"
fi

echo "kiosk_x11: $(marked | tr '\n' ' ')marked, nobody clicked; a second station on the same home ended at once (a windowed one after saying so on top); minimised, with the desktop shown, behind another program's window, on another desktop, after an idle spell with a screen saver or a pop-up cutting a card, it kept the keyboard${held:-}; a card scanned under a windowed station's close question was marked and answered nothing; the cards of a first boot were marked once the database was made${fullstart}"
