#!/usr/bin/env bash
# The checks that see where the tree lies, run from a folder whose path is 200 characters
# long and holds blanks and a non-ASCII letter: a copy of the source tree there configures
# and passes its include checks (and a climbing include planted in it is still found), and
# the programs installed below it answer --help in 80 columns, naming the song library.
# Usage: test_long_folder.sh SOURCE_DIR BUILD_DIR VERSION PROGRAM...
set -u
export LC_ALL=C.UTF-8  # lengths in characters
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../install/files.sh"
src=$1 build=$2 version=$3
shift 3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

long="$tmp/Meine Lieder für den Gong"
segment="/Noch ein Ordner für Lieder"
while [ $((${#long} + ${#segment})) -lt 200 ]; do long+=$segment; done
long+=/
while [ ${#long} -lt 200 ]; do long+=ä; done
mkdir -p "$long" || exit 1
echo "the folder: $long (${#long} characters)"

# The tree's files: the tracked ones, or outside a git checkout all but the build folders.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$src" ls-files -z
else
  (cd "$src" && find . -type f -not -path './build*' -not -path '*/node_modules/*' -print0)
fi | (cd "$src" && xargs -0 cp --parents -t "$long") || fail "the tree could not be copied"

if cmake -S "$long" -B "$long/build" -G Ninja -DTUERGONG_BENCH=OFF >"$tmp/configure.log" 2>&1; then
  mapfile -t checks < <(ninja -C "$long/build" -t targets all | sed -n 's/^\([A-Za-z0-9_-]*_includes\):.*/\1/p' | grep -v '^layering_')
  [ ${#checks[@]} -gt 10 ] || fail "only ${#checks[@]} include checks in the configured tree"
  cmake --build "$long/build" --target "${checks[@]}" >"$tmp/build.log" 2>&1 ||
    { cat "$tmp/build.log" >&2; fail "the include checks fail in the long folder"; }
  # (The layering probes climb on purpose.) A check that passes everything would pass
  # above as well: a climbing include planted in the copy is found and named.
  planted=$long/src/model/tables.h
  echo '#include "../platform/dos.h"' >>"$planted"
  if cmake --build "$long/build" --target tuergong_model_includes >"$tmp/planted.log" 2>&1; then
    fail "a climbing include in $planted passed the include check"
  else
    grep -qF "$planted: include leaves its folder: ../platform/dos.h" "$tmp/planted.log" ||
      fail "the include check does not name the planted include: $(cat "$tmp/planted.log")"
  fi
else
  cat "$tmp/configure.log" >&2
  fail "the tree does not configure in the long folder"
fi

prefix=$long/Installation
if cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  installed=()
  for p; do [ -n "$p" ] && installed+=("$prefix/bin/$(basename "$p")"); done
  bash "$here/../install/test_usage.sh" "$version" "${installed[@]}" || fail "the installed programs' command lines"
  if [ -d "$src/LIEDER" ]; then
    named=$(help_library_path "$prefix/bin/tuergong")
    [ "$named" = "$prefix/share/tuergong/LIEDER" ] || fail "tuergong --help names '$named'"
  fi
else
  cat "$tmp/install.log" >&2
  fail "cmake --install into the long folder failed"
fi
[ $failed -eq 0 ] && echo "the tree builds its checks, installs and answers from a folder of ${#long} characters"
exit $failed
