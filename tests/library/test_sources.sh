#!/usr/bin/env bash
# The song library is what its sources make: tools/make_library.sh run afresh gives the
# same .lid files, byte for byte, and the same inhalt.txt as those committed in LIEDER/.
set -u
cd "$(dirname "$0")/../.." || exit 1
export TUERGONG_LID=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
tools/make_library.sh "$out" || { echo "FAIL: tools/make_library.sh failed" >&2; exit 1; }
if ! diff -r --exclude=quellen LIEDER "$out" >&2; then
  echo "FAIL: LIEDER/ differs from what its sources make (run tools/make_library.sh)" >&2
  exit 1
fi
# The index gives each melody's duration as tuergong-lid info does, in tenths of a second.
index=$(awk '$2 ~ /\.lid$/ { sub(",", "", $5); print $2, $5 + 0 }' LIEDER/inhalt.txt | sort)
info=$(cd LIEDER && "$TUERGONG_LID" info ./*.lid |
  awk 'NR > 1 { split($3, t, "[:,]"); sub("^./", "", $1); print $1, t[1] * 600 + t[2] * 10 + t[3] }' | sort)
if [ "$index" != "$info" ]; then
  echo "FAIL: durations in inhalt.txt (<) and from tuergong-lid info (>), in tenths of a second:" >&2
  diff <(echo "$index") <(echo "$info") >&2
  exit 1
fi
echo "$(find "$out" -name "*.lid" | wc -l) melodies and inhalt.txt as their sources make them"
