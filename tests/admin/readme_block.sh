#!/usr/bin/env bash
# Runs the README's "Your own school" block as a newcomer types it, line by line, in a folder that
# looks like the checkout: docs/ from the sources, scripts/run calling the built admin tool.
# Usage: readme_block.sh SOURCE_DIR HADIRAMA_ADMIN
set -euo pipefail
src="$1"
admin="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ln -s "$src/docs" "$work/docs"
mkdir -p "$work/scripts"
printf '#!/usr/bin/env bash\nshift\nexec "%s" "$@"\n' "$admin" > "$work/scripts/run"
chmod +x "$work/scripts/run"

# the first fenced block after the marker line
block="$(awk '/tests\/admin\/readme_block.sh runs this block/ {found=1; next}
              found && /^```sh/ {inside=1; next}
              inside && /^```/ {exit}
              inside {print}' "$src/README.md")"
[ -n "$block" ] || { echo "readme_block: no block found in README.md" >&2; exit 1; }
cd "$work"
while IFS= read -r line; do
    echo "\$ $line"
    bash -euo pipefail -c "$line"
done <<< "$block"

# what the block should have left
test -s sekolah/rekap.pdf
head -c 4 sekolah/kartu.pdf | grep -q "%PDF"
[ "$(wc -l < sekolah/siswa.tsv)" -eq 6 ] || { echo "readme_block: siswa.tsv has not the 6 students" >&2; exit 1; }
grep -q "^1003	Bagus Utomo	VII A	+6281230000003$" sekolah/siswa.tsv
head -c 4 sekolah/daftar-hadir.pdf | grep -q "%PDF"
head -c 2 sekolah/semester-1.xlsx | grep -q "PK"
grep -q "^Ketidakhadiran Senin, 14 Desember 2026" sekolah/tidak-hadir.txt
echo "readme_block: the README's block ran as written"
