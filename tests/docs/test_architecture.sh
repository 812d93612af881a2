#!/usr/bin/env bash
# The architecture page names every CMake target (in backquotes), every fuzz target and
# every test folder of the tree, so that one added without a line there fails here.
#   test_architecture.sh PAGE TARGETS_FILE SOURCE_DIR
set -euo pipefail
page=$1 targets=$2 src=$3

missing=()
while read -r t; do
  [ -n "$t" ] && ! grep -qF "\`$t\`" "$page" && missing+=("target $t")
done <"$targets"
for f in "$src"/tests/fuzz/fuzz_*.cpp; do
  t=$(basename "$f" .cpp)
  grep -qF "\`$t\`" "$page" || missing+=("fuzz target $t")
done
for d in "$src"/tests/*/ "$src"/tests/helpers/*/ "$src"/lid/tests/; do
  folder=${d#"$src"/}
  folder=${folder%/}
  grep -qF "$folder" "$page" || missing+=("test folder $folder")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "docs/ARCHITECTURE.md does not name:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "docs/ARCHITECTURE.md names all $(grep -c . "$targets") targets and every fuzz target and test folder"
