#!/usr/bin/env bash
# Renders Notenschule.jpg and Noten-Beispiel.jpg (at the top of the repository, or into the
# directory given) from the LilyPond sources in this folder. Installs lilypond and the
# image tools when they are missing; run.sh and test.sh never need them.
#
#   pictures/make.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath "${1:-.}")
example=LIEDER/quellen/ode.txt

packages=(lilypond imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
    echo "Please install as root: ${missing[*]}" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The example's notes and editor lines, taken from its source in the song library.
awk -f pictures/beispiel.awk "$example" >"$tmp/beispiel-zeilen.ly"

# One page each at 200 dpi (A4 landscape: 2339 pixels wide), trimmed to the music with a
# white border, as a JPEG whose text stays sharp.
render() {
  local source=$1 target=$2
  lilypond --loglevel=WARNING -dno-point-and-click -dresolution=200 --png -I "$tmp" \
    -o "$tmp/page" "$source"
  convert "$tmp/page.png" -trim -bordercolor white -border 50 -colorspace Gray \
    -quality 92 "$out/$target"
  rm -f "$tmp/page.png"
}
render pictures/notenschule.ly Notenschule.jpg
render pictures/noten-beispiel.ly Noten-Beispiel.jpg
echo "$out/Notenschule.jpg $out/Noten-Beispiel.jpg"
