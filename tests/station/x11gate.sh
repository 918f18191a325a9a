# The station's X tests share this: an X server of the test's own (Xvfb) with a window manager
# (openbox, Debian's defaults), a demo school, the kiosk started and left alone, and a barcode
# scanner typing through the X server (xdotool, a character every few milliseconds).
# Sourced by a test that has set $station and $admin (the programs) and names itself in $test.
set -euo pipefail
for tool in Xvfb openbox xdotool xmessage xset xrandr python3; do
    command -v "$tool" >/dev/null || { echo "$test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
# a sanitizer build's programs: the allocations libraries below Qt keep for the process's life are
# no leak of ours (a window shown talks to D-Bus)
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/lsan.supp"
work="$(mktemp -d)"
# the programs' runtime folder inside the test's own: one killed leaves nothing in the temporary folder
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
# openbox's cache in it too, not in the home
export XDG_CACHE_HOME="$work/cache"
pids=()
mounted=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -z "$mounted" ] || umount -l "$mounted" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# a display of its own (the server picks a free number and says it), WIDTHxHEIGHT (default
# 1024x768), with the window manager
start_x() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" >>"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "$test: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -1 "$work/display")"
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    xdotool getmouselocation >/dev/null 2>&1 || { echo "$test: Xvfb did not start" >&2; exit 1; }
    openbox >>"$work/openbox.log" 2>&1 &
    pids+=("$!")
    sleep 1
}

home="$work/home"
database="$home/DBFile/Hadirama.mdb"

# the students marked today (in the database $1, default the school's), one number a line, sorted
marked() {
    python3 - "${1:-$database}" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
rows = c.execute("select noinduk from qrabsenharian where jam_masuk is not null and jam_masuk <> ''").fetchall()
print("\n".join(sorted(r[0] for r in rows)))
PY
}

# whether number $1 is marked in the database $2 (default the school's): the list is read whole
# before it is searched, so an early match never breaks the reader's pipe
is_marked() {
    local list
    list="$(marked "${2:-$database}")"
    grep -qx "$1" <<<"$list"
}

# the kiosk (with the options given), started and left alone; when today's sheets are not made
# yet it offers them
start_kiosk() {
    QT_QPA_PLATFORM=xcb HADIRAMA_HELD_FOLDER="$work/held" "$station" --kiosk --home "$home" "$@" \
        >>"$work/station.log" 2>&1 &
    kiosk=$!
    pids+=("$kiosk")
    for _ in $(seq 100); do xdotool search --name "Presensi Siswa" >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 2
}

# the number of the student on line N of the roster
card() {
    "$admin" students "$database" | sed -n "$1p" | cut -f1
}

# the student on line N of the roster scans his card, a character every 4 ms and Enter, as a
# scanner types it; he must be marked within 10 s, else the test fails saying when
type_card() {
    xdotool type --delay 4 "$(card "$1")"
    xdotool key Return
}
await_marked() {
    local n
    n=$(card "$1")
    for _ in $(seq 100); do
        is_marked "$n" && return 0
        sleep 0.1
    done
    echo "$test: $n not marked $2; marked: $(marked | tr '\n' ' ')" >&2
    echo "$test: the keyboard is with: $(xdotool getwindowfocus getwindowname 2>&1)" >&2
    cat "$work/station.log" >&2
    exit 1
}
scan() {
    type_card "$1"
    await_marked "$1" "$2"
}
