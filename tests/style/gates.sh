#!/usr/bin/env bash
# The cheap gates every change passes: the house layout (clang-format), the scripts
# (shellcheck) and a small set of clang-tidy checks (.clang-tidy) over the program's code.
# Usage: gates.sh format|shell SOURCE_DIR
#        gates.sh tidy SOURCE_DIR BUILD_DIR [K/N]   (N/N: every N-th file from the K-th)
#        gates.sh self-test SOURCE_DIR   (each gate must fail on a planted fault)
# Prints each finding and exits 1 when there is one.
set -uo pipefail
gate=$1 src=$(realpath "$2") build=${3:-} shard=${4:-1/1}
cd "$src" || exit 1

# The tracked files (or, outside a git checkout, the files of the tree) matching the patterns.
files() {
  if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$src" ls-files -- "$@"
  else
    local pattern args=()
    for pattern in "$@"; do args+=(-o -path "./$pattern"); done
    find . -type f \( -false "${args[@]}" \) -not -path './build*' | sed 's|^\./||'
  fi
}

cpp_files() { files '*.cpp' '*.h'; }
shell_files() { files '*.sh' '.ci/run'; }
# clang-tidy over the programs' own code (the tests and benchmarks are left to the compiler's
# warnings: tidying them too would double the gate's time).
# The browser's backends (web_*.cpp) are compiled by the web build only, with its own headers.
tidy_files() { files 'src/*.cpp' 'emulator/*.cpp' 'lid/*.cpp' | grep -v -e '^lid/tests/' -e '/web_[^/]*\.cpp$'; }

check_format() { xargs -r clang-format --dry-run -Werror 2>&1; }
check_shell() { xargs -r shellcheck -S warning -x 2>&1; }
# Run as shards (the suite runs them beside its other tests), each shard's files one after
# the other; run whole, on every core.
check_tidy() {
  local jobs=$(($2 == 1 ? $(nproc) : 1))
  xargs -r -P "$jobs" -n 2 clang-tidy -p "$1" --quiet 2>/dev/null | grep -E -A3 'warning:|error:'
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
# The K-th of N shards of the lines on stdin: lines K, K+N, K+2N, ...
shard_of() { awk -v k="${1%/*}" -v n="${1#*/}" '(NR - k) % n == 0'; }

report() {
  local name=$1 out=$2 status=$3
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "FAIL: $name found the above"
    return 1
  fi
  echo "$name: no findings"
}

case $gate in
  format) out=$(cpp_files | check_format); report clang-format "$out" $? ;;
  shell) out=$(shell_files | check_shell); report shellcheck "$out" $? ;;
  tidy)
    [ -f "$build/compile_commands.json" ] || { echo "FAIL: no $build/compile_commands.json"; exit 1; }
    out=$(tidy_files | shard_of "$shard" | check_tidy "$build" "${shard#*/}")
    report "clang-tidy ($shard of the files)" "$out" $? ;;
  self-test)
    # A planted fault of each kind must be found, or a gate that passes everything goes unseen.
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    printf 'int  main( ){return 0;}\n' >"$tmp/bad.cpp"
    printf '#!/usr/bin/env bash\nfor i in 1 2; do echo; done\n' >"$tmp/bad.sh"
    # A double taken as bool, compiled as the build's files are (a compile database).
    printf 'bool nonzero(double x) { return x; }\n' >"$tmp/bad_tidy.cpp"
    printf '[{"directory": "%s", "command": "clang++ -std=c++20 -c bad_tidy.cpp", "file": "bad_tidy.cpp"}]\n' \
      "$tmp" >"$tmp/compile_commands.json"
    # An include that climbs out of its folder, in a folder with a blank and an umlaut.
    mkdir "$tmp/Ordner für Lieder"
    printf '#include "../platform/dos.h"\n' >"$tmp/Ordner für Lieder/climbs.cpp"
    printf '%s\n' "$tmp/Ordner für Lieder/climbs.cpp" >"$tmp/include-files"
    cp .clang-format .clang-tidy "$tmp/"
    failed=0
    echo "$tmp/bad.cpp" | check_format >/dev/null && { echo "FAIL: clang-format passed a mis-formatted file"; failed=1; }
    echo "$tmp/bad.sh" | check_shell >/dev/null && { echo "FAIL: shellcheck passed an unused variable"; failed=1; }
    out=$(echo "$tmp/bad_tidy.cpp" | check_tidy "$tmp" 1)
    grep -q readability-implicit-bool-conversion <<<"$out" ||
      { echo "FAIL: clang-tidy passed a double taken as bool"; failed=1; }
    out=$(cmake -DFILES="$tmp/include-files" -DSTAMP="$tmp/stamp" -P cmake/check_includes.cmake 2>&1)
    grep -qF "climbs.cpp: include leaves its folder: ../platform/dos.h" <<<"$out" ||
      { echo "FAIL: the include check passed an include that climbs out of its folder"; failed=1; }
    [ $failed -eq 0 ] && echo "the gates find planted faults"
    exit $failed
    ;;
  *) echo "usage: gates.sh format|shell|tidy|self-test SOURCE_DIR [BUILD_DIR]" >&2; exit 2 ;;
esac
