#!/usr/bin/env bash
# Renders Notenschule.jpg and Noten-Beispiel.jpg (at the top of the repository, or into the
# directory given) from the LilyPond sources in this folder. Installs lilypond and the
# image tools when they are missing; run.sh and test.sh never need them.
#
#   pictures/make.sh [OUTPUT_DIR]
#
# The example's notes are tuergong-lid's sheet music of its source: $TUERGONG_LID, else the
# converter built in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath "${1:-.}")
example=LIEDER/quellen/ode.txt
tool=${TUERGONG_LID:-build/lid/tuergong-lid}
[ -x "$tool" ] || { echo "pictures: $tool is missing; build first (./setup.sh)" >&2; exit 1; }

packages=(lilypond imagemagick)
tools/install_packages.sh "${packages[@]}"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The example: its notes as tuergong-lid writes them for LilyPond (the music between the
# tempo and the final bar line), its editor lines from the source in the song library.
"$tool" convert "$example" "$tmp/noten.ly" >/dev/null
{
  echo "beispielMusik = {"
  sed -n '/\\tempo/,/\\bar/p' "$tmp/noten.ly" | sed '1d;$d'
  echo "}"
  awk -f pictures/beispiel.awk "$example"
} >"$tmp/beispiel-zeilen.ly"

# One page each at 200 dpi (A4 landscape: 2339 pixels wide), trimmed to the music with a
# white border, as a JPEG whose text stays sharp.
render() {
  local source=$1 target=$2 page=$tmp/${2%.jpg}
  lilypond --loglevel=WARNING -dno-point-and-click -dresolution=200 --png -I "$tmp" \
    -o "$page" "$source"
  convert "$page.png" -trim -bordercolor white -border 50 -colorspace Gray \
    -quality 92 "$out/$target"
}
render pictures/notenschule.ly Notenschule.jpg &
school=$!
render pictures/noten-beispiel.ly Noten-Beispiel.jpg &
example=$!
wait "$school"
wait "$example"
echo "$out/Notenschule.jpg $out/Noten-Beispiel.jpg"
