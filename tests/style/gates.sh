#!/usr/bin/env bash
# The cheap gates every change passes: the house layout (clang-format), the scripts
# (shellcheck) and a small set of clang-tidy checks (.clang-tidy) over the program's code.
# Usage: gates.sh format|shell|tidy SOURCE_DIR [BUILD_DIR]
#        gates.sh self-test SOURCE_DIR   (each gate must fail on a planted fault)
# Prints each finding and exits 1 when there is one.
set -uo pipefail
gate=$1 src=$(realpath "$2") build=${3:-}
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
tidy_files() { files 'src/*.cpp' 'emulator/*.cpp' 'lid/*.cpp' | grep -v '^lid/tests/'; }

check_format() { xargs -r clang-format --dry-run -Werror 2>&1; }
check_shell() { xargs -r shellcheck -S warning -x 2>&1; }
check_tidy() {
  xargs -r -P "$(nproc)" -n 2 clang-tidy -p "$1" --quiet 2>/dev/null | grep -E -A3 'warning:|error:'
  [ "${PIPESTATUS[0]}" -eq 0 ]
}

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
    out=$(tidy_files | check_tidy "$build"); report clang-tidy "$out" $? ;;
  self-test)
    # A planted fault of each kind must be found, or a gate that passes everything goes unseen.
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    printf 'int  main( ){return 0;}\n' >"$tmp/bad.cpp"
    printf '#!/usr/bin/env bash\nfor i in 1 2; do echo; done\n' >"$tmp/bad.sh"
    cp .clang-format "$tmp/"
    failed=0
    echo "$tmp/bad.cpp" | check_format >/dev/null && { echo "FAIL: clang-format passed a mis-formatted file"; failed=1; }
    echo "$tmp/bad.sh" | check_shell >/dev/null && { echo "FAIL: shellcheck passed an unused variable"; failed=1; }
    [ $failed -eq 0 ] && echo "the gates find planted faults"
    exit $failed
    ;;
  *) echo "usage: gates.sh format|shell|tidy|self-test SOURCE_DIR [BUILD_DIR]" >&2; exit 2 ;;
esac
