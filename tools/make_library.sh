#!/usr/bin/env bash
# Makes the song library from its sources: every LIEDER/quellen/NAME.txt becomes
# NAME.lid through tuergong-lid, and inhalt.txt, the index, is written from the sources and
# the .lid files. A .lid without a source is removed.
#
#   tools/make_library.sh [OUTPUT_DIR]     (default LIEDER)
#
# The converter is $TUERGONG_LID, else the one built in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-LIEDER}
tool=${TUERGONG_LID:-build/lid/tuergong-lid}
[ -x "$tool" ] || { echo "make_library: $tool is missing; build first (./setup.sh)" >&2; exit 1; }
mkdir -p "$out"

sources=(LIEDER/quellen/*.txt)
for lid in "$out"/*.lid; do
  [ -e "$lid" ] || continue
  [ -e "LIEDER/quellen/$(basename "$lid" .lid).txt" ] || rm "$lid"
done
for src in "${sources[@]}"; do
  "$tool" convert "$src" "$out/$(basename "$src" .txt).lid" --force >/dev/null
done

# A comment field of a source: "# Titel: ...", "# Herkunft: ...", "# Gong-Platz: ...".
field() { sed -n "s/^# $2: *//p" "$1" | head -n 1; }

# The 16-bit value at a byte offset of a .lid file (least significant byte first).
word() { od -An -v -t d2 -j "$2" -N 2 --endian=little "$1" | tr -d ' '; }

# Units of the length indexes 0 to 9 (1_V, 1, 1/2_V, ... 1/16).
zeit=(240 160 120 80 60 40 30 20 15 10)

rows=()
for src in "${sources[@]}"; do
  name=$(basename "$src" .txt)
  lid="$out/$name.lid"
  zmax=$(word "$lid" 2)
  r_ges=$(word "$lid" 4)
  lines=$((zmax + 1))
  units=0
  for la in $(od -An -v -t u1 -j $((6 + lines)) -N "$lines" "$lid"); do
    units=$((units + zeit[la]))
  done
  ms=$((r_ges * (3 * lines + units)))
  tenths=$(((ms + 50) / 100))  # rounded to tenths, as tuergong-lid info shows it
  rows+=("$(printf '%5d  %-12s  %6d  %5d  %3d,%d s  %s – %s' \
    "$(field "$src" Gong-Platz)" "$name.lid" "$lines" $((16 - r_ges)) \
    $((tenths / 10)) $((tenths % 10)) "$(field "$src" Titel)" "$(field "$src" Herkunft)")")
done

{
  cat <<'HEAD'
Inhalts-Verzeichnis der Lieder im Verzeichnis LIEDER

Jede Melodie ist eine .lid-Datei in diesem Verzeichnis (im Editor mit F4 laden); ihre
Quelle in Textform steht in QUELLEN\NAME.txt. Platz: die Schalter-Stellung des Gongs
(0 bis 31), für die die Melodie gedacht ist. Tempo: der Geschwindigkeitswert, wie ihn der
Editor zeigt. Dauer: so lange spielt die Melodie bei ihrem Tempo.
Diese Datei wird von tools/make_library.sh aus den Quellen erzeugt.

Platz  Datei         Zeilen  Tempo    Dauer  Titel – Herkunft
HEAD
  printf '%s\n' "${rows[@]}" | sort -n
} >"$out/inhalt.txt"
