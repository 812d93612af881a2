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

# Lines, playing time and speed value of each melody as tuergong-lid info gives them
# (the playing time as M:SS,T), so the index holds the tool's figures, not a second
# reckoning of its own.
rows=()
for src in "${sources[@]}"; do
  name=$(basename "$src" .txt)
  read -r lines duration speed < <("$tool" info "$out/$name.lid" | awk 'NR == 2 { print $2, $3, $4 }')
  minutes=${duration%%:*}
  seconds=${duration#*:}
  rows+=("$(printf '%5d  %-12s  %6d  %5d  %3d,%s s  %s – %s' \
    "$(field "$src" Gong-Platz)" "$name.lid" "$lines" "$speed" \
    $((minutes * 60 + 10#${seconds%,*})) "${seconds#*,}" "$(field "$src" Titel)" "$(field "$src" Herkunft)")")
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
