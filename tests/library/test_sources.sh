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
echo "$(find "$out" -name "*.lid" | wc -l) melodies and inhalt.txt as their sources make them"
