#!/usr/bin/env bash
# Runs the README's "Your own school" and "The office's month" blocks as a newcomer types them,
# line by line, in a folder that looks like the checkout: docs/ from the sources, scripts/run calling the built admin tool.
# Usage: readme_block.sh SOURCE_DIR HADIRAMA_ADMIN
set -euo pipefail
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$faketime_lib" ] || { echo "readme_block: faketime is missing (scripts/setup installs it)" >&2; exit 1; }
src="$1"
admin="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$src/docs" "$work/docs"
mkdir -p "$work/scripts"
printf '#!/usr/bin/env bash\nshift\nexec "%s" "$@"\n' "$admin" > "$work/scripts/run"
chmod +x "$work/scripts/run"

# the first fenced block after each marker line: "Your own school", then "The office's month"
blocks() {
    awk '/tests\/admin\/readme_block.sh runs this block/ {found=1; next}
         found && /^```sh/ {inside=1; next}
         inside && /^```/ {inside=0; found=0; print "#--"; next}
         inside {print}' "$src/README.md"
}
[ "$(blocks | grep -c '^#--$')" -eq 2 ] || { echo "readme_block: the README's two blocks were not found" >&2; exit 1; }
cd "$work"
while IFS= read -r line; do
    [ "$line" != "#--" ] || continue
    echo "\$ $line"
    # on the school day the README's dates tell of, whenever the test runs
    # (libfaketime leaves its shared memory behind in a process that runs another program in its
    # place, which bash -c and scripts/run do: it goes by the process's number)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD="$faketime_lib" \
        FAKETIME="@2026-12-14 09:00:00" bash -euo pipefail -c "$line" &
    pid=$!
    status=0
    wait "$pid" || status=$?
    rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
    [ "$status" -eq 0 ] || exit "$status"
done < <(blocks)

# what the block should have left
test -s sekolah/rekap.pdf
head -c 4 sekolah/kartu.pdf | grep -q "%PDF"
[ "$(wc -l < sekolah/siswa.tsv)" -eq 6 ] || { echo "readme_block: siswa.tsv has not the 6 students" >&2; exit 1; }
grep -q "^1003	Bagus Utomo	VII A	+6281230000003$" sekolah/siswa.tsv
head -c 4 sekolah/daftar-hadir.pdf | grep -q "%PDF"
head -c 2 sekolah/semester-1.xlsx | grep -q "PK"
grep -q "^Ketidakhadiran Senin, 14 Desember 2026" sekolah/tidak-hadir.txt
head -c 2 sekolah/daftar-hadir-VII-A.xlsx | grep -q "PK"
test -f sekolah/terlambat.csv
head -c 4 sekolah/absen.pdf | grep -q "%PDF"
ls sekolah/cadangan/Hadirama-*.mdb >/dev/null
# nothing was written beside the school's home
[ "$(ls -A | sort | tr '\n' ' ')" = "docs scripts sekolah " ] || { echo "readme_block: files outside sekolah/: $(ls -A)" >&2; exit 1; }
echo "readme_block: the README's blocks ran as written"
