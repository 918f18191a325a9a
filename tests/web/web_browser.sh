#!/usr/bin/env bash
# The teachers' web page in a real browser while the school runs: the kiosk at the gate (under an X
# server of the test's own, a scanner typing through it), the SMS centre unattended with its demo
# modem, and hadirama-web, all on one demo school on Monday 14 December 2026 (faketime). The
# browser's steps are in web_browser.py. Photographs of every page go to $WEB_SHOTS when set.
# Usage: web_browser.sh HADIRAMA PESANARA HADIRAMA_ADMIN HADIRAMA_WEB
real_station="$1"
real_pesanara="$2"
real_admin="$3"
real_web="$4"
test=web_browser
here="$(cd "$(dirname "$0")" && pwd)"
for tool in chromium chromedriver; do
    command -v "$tool" >/dev/null || { echo "$test: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
# Debian's selenium is for Debian's python
py=/usr/bin/python3
"$py" -c "import selenium" 2>/dev/null || { echo "$test: python3-selenium is missing (scripts/setup installs it)" >&2; exit 1; }
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$faketime_lib" ] || { echo "$test: faketime is missing (scripts/setup installs it)" >&2; exit 1; }
source "$here/../station/x11gate.sh"

# the school's programs on Monday 14 December 2026 from 07:20, their clocks running; each leaves
# libfaketime's shared memory, named by its pid, which the cleanup removes
mkdir -p "$work/bin"
for program in "$real_station" "$real_pesanara" "$real_admin" "$real_web"; do
    cat >"$work/bin/$(basename "$program")" <<WRAP
#!/bin/sh
echo \$\$ >>"$work/faked"
ASAN_OPTIONS="\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD="$faketime_lib" \\
    FAKETIME="@2026-12-14 07:20:00" exec "$program" "\$@"
WRAP
    chmod +x "$work/bin/$(basename "$program")"
done
station="$work/bin/$(basename "$real_station")"
admin="$work/bin/$(basename "$real_admin")"
forget_faketime() {
    [ -f "$work/faked" ] || return 0
    while read -r pid; do rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"; done <"$work/faked"
}
# the browser's steps, chromedriver and the browser go with the test, also when it is stopped
steps=""
forget_browser() {
    [ -z "$steps" ] || kill -- -"$steps" 2>/dev/null || true
    pkill -f -- "--user-data-dir=$work/profile" 2>/dev/null || true
}
trap 'forget_browser; forget_faketime; cleanup' EXIT

start_x 1024x768
# a small school by default; the README's pictures are taken of a larger one with its month so far
"$admin" demo "$database" --students "${WEB_STUDENTS:-12}" --history "${WEB_HISTORY:-0}" >/dev/null
# the wali of the first scanner's class, and the principal
class="$("$admin" students "$database" | sed -n 1p | cut -f3)"
printf 'sandi-demo-1\n' >"$work/sandi"
"$admin" user "$database" add wali --role wali --class "$class" --password-file "$work/sandi" >/dev/null
"$admin" user "$database" add kepala --role kepala --password-file "$work/sandi" >/dev/null
# two children of that class: the first scans his card, the second's parent has an Izin recorded
roll="$("$admin" students "$database" | awk -F'\t' -v c="$class" '$3 == c')"
scan_number="$(sed -n 1p <<<"$roll" | cut -f1)"
scan_name="$(sed -n 1p <<<"$roll" | cut -f2)"
izin_number="$(sed -n 2p <<<"$roll" | cut -f1)"
izin_name="$(sed -n 2p <<<"$roll" | cut -f2)"
[ -n "$izin_number" ] || { echo "$test: the class $class has fewer than two students" >&2; exit 1; }

start_kiosk
# the SMS centre, unattended, with the demo modem: an SMS is a file in Modem/inbox, replies go to
# Modem/sent.txt
printf '[Config]\r\nMode=1\r\nProtocol=1\r\nCOMIndex=-1\r\nCom=demo\r\nParameter=demo, 115200\r\n' >"$home/Config/CModem.ini"
"$work/bin/$(basename "$real_pesanara")" --headless --home "$home" >>"$work/pesanara.log" 2>&1 &
pids+=("$!")
"$work/bin/$(basename "$real_web")" --home "$home" --listen 127.0.0.1:0 >"$work/web.out" 2>>"$work/web.log" &
pids+=("$!")
for _ in $(seq 100); do grep -q '^hadirama-web: http://' "$work/web.out" 2>/dev/null && break; sleep 0.1; done
url="$(sed -n 's/^hadirama-web: \(http:\/\/[^,]*\),.*/\1/p' "$work/web.out")"
[ -n "$url" ] || { echo "$test: hadirama-web did not start" >&2; cat "$work/web.out" "$work/web.log" >&2; exit 1; }

# what the browser's steps call: a card scanned at the gate, a parent's SMS and its reply
cat >"$work/scan-card" <<SCAN
#!/bin/sh
xdotool type --delay 4 "\$1" && xdotool key Return
SCAN
cat >"$work/parent-sms" <<SMS
#!/bin/sh
# the parent of student \$1 asks for today by sending the number; the reply is awaited in sent.txt
phone="\$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select hpsms from qrdaftarsiswa where noinduk = ?", (sys.argv[2],)).fetchone()[0])' "$database" "\$1")"
printf '%s\n%s\n' "\$phone" "\$1" >"$home/Modem/inbox/.parent.tmp" && mv "$home/Modem/inbox/.parent.tmp" "$home/Modem/inbox/parent-\$1"
for i in \$(seq 150); do
    grep -F "\$phone" "$home/Modem/sent.txt" 2>/dev/null && exit 0
    sleep 0.1
done
echo "no reply to \$phone" >&2
exit 1
SMS
chmod +x "$work/scan-card" "$work/parent-sms"
mkdir -p "$work/shots" "$work/profile"
shots="${WEB_SHOTS:-$work/shots}"
# the browser's home, settings and crash reports in the test's folder, never the user's; the
# steps in the background so that a stop of the test reaches them
mkdir -p "$work/browser-home"
SCAN_CARD="$work/scan-card" PARENT_SMS="$work/parent-sms" BROWSER_PROFILE="$work/profile" \
    HOME="$work/browser-home" XDG_CONFIG_HOME="$work/browser-home/config" XDG_CACHE_HOME="$work/browser-home/cache" \
    setsid "$py" "$here/web_browser.py" "$url" "$shots" "$scan_number" "$scan_name" "$izin_number" "$izin_name" &
steps=$! # its own process group, chromedriver and the browser in it
pids+=("$steps")
if ! wait "$steps"; then
    echo "--- hadirama-web" >&2; cat "$work/web.log" >&2
    echo "--- pesanara" >&2; tail -n 30 "$work/pesanara.log" >&2
    echo "--- station" >&2; tail -n 30 "$work/station.log" >&2
    exit 1
fi

# the server itself, over the network: a form of 10 MB and a path out of its folder are refused
# before anything is read; with the school's certificate it speaks HTTPS and its cookies say Secure
status="$(head -c 10485760 /dev/zero | curl -s -o /dev/null -w '%{http_code}' -X POST \
    -H 'Content-Type: application/x-www-form-urlencoded' --data-binary @- "$url/izin")"
[ "$status" = 413 ] || { echo "$test: a 10 MB form got $status, not 413" >&2; exit 1; }
status="$(curl -s -o /dev/null -w '%{http_code}' --path-as-is "$url/static/../../etc/passwd")"
[ "$status" = 404 ] || { echo "$test: a path with .. got $status, not 404" >&2; exit 1; }
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -keyout "$work/web.key" \
    -out "$work/web.crt" >/dev/null 2>&1
"$work/bin/$(basename "$real_web")" --home "$home" --listen 127.0.0.1:0 --cert "$work/web.crt" --key "$work/web.key" \
    >"$work/tls.out" 2>>"$work/web.log" &
pids+=("$!")
for _ in $(seq 100); do grep -q '^hadirama-web: https://' "$work/tls.out" 2>/dev/null && break; sleep 0.1; done
secure="$(sed -n 's/^hadirama-web: \(https:\/\/[^,]*\),.*/\1/p' "$work/tls.out")"
[ -n "$secure" ] || { echo "$test: hadirama-web did not start with the certificate" >&2; cat "$work/tls.out" >&2; exit 1; }
headers="$(curl -s -D - -o /dev/null --cacert "$work/web.crt" "$secure/masuk")"
grep -q '^HTTP/1.1 200' <<<"$headers" || { echo "$test: HTTPS answered: $headers" >&2; exit 1; }
grep -qi '^set-cookie: hadirama_masuk=.*; Secure' <<<"$headers" || { echo "$test: the cookie over HTTPS is not Secure: $headers" >&2; exit 1; }
grep -qi '^strict-transport-security:' <<<"$headers" || { echo "$test: HTTPS without Strict-Transport-Security" >&2; exit 1; }
echo "$test: passed"
