#!/usr/bin/env bash
# The companion pictures: the committed JPEG files decode cleanly and are at least 1600
# pixels wide; pictures/make.sh renders both again (when lilypond is installed).
set -u
cd "$(dirname "$0")/../.." || exit 1
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Decodes a JPEG file completely (a truncated or damaged one makes djpeg warn or fail)
# and checks its width from the decoded image's header.
check_jpeg() {
  local file=$1 pnm err width
  pnm=$(mktemp) err=$(mktemp)
  if ! djpeg -pnm -outfile "$pnm" "$file" 2>"$err" || [ -s "$err" ]; then
    fail "$file is not a valid JPEG file: $(cat "$err")"
  else
    width=$(head -c 64 "$pnm" | tr -s ' \n' '  ' | cut -d' ' -f2)
    [ "$width" -ge 1600 ] 2>/dev/null || fail "$file is $width pixels wide, fewer than 1600"
  fi
  rm -f "$pnm" "$err"
}

for f in Notenschule.jpg Noten-Beispiel.jpg; do check_jpeg "$f"; done

if ! command -v lilypond >/dev/null || ! command -v convert >/dev/null; then
  echo "SKIP: lilypond or imagemagick is not installed, so pictures/make.sh was not run"
  [ "$failed" -eq 0 ] && exit 77
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pictures/make.sh "$out" >/dev/null || fail "pictures/make.sh failed"
for f in Notenschule.jpg Noten-Beispiel.jpg; do check_jpeg "$out/$f"; done
exit "$failed"
