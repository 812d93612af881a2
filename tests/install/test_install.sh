#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: exactly the expected files, programs that
# answer --version and --help, manual pages that man reads without a warning, a valid
# desktop entry, and the installed editor started by name from another directory.
# Usage: test_install.sh BUILD_DIR SOURCE_DIR VERSION PROGRAM...
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/files.sh"
build=$1 src=$2 version=$3
shift 3
programs=()
for p; do [ -n "$p" ] && programs+=("$p"); done  # a program not built comes as ""
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; E2E_FAILED=1; }
note_missing_parts "$src"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
  e2e_finish
}
expected_files "$src" "${programs[@]}" >"$tmp/expected"
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$tmp/actual"
same_list "$tmp/expected" "$tmp/actual" "the installed tree" || E2E_FAILED=1

for p in "${programs[@]}"; do
  out=$("$prefix/bin/$p" --version 2>"$tmp/err") || fail "$p --version: exit status $?"
  [ "$out" = "$p $version" ] || fail "$p --version printed '$out'"
  out=$("$prefix/bin/$p" --help 2>>"$tmp/err") || fail "$p --help: exit status $?"
  grep -q "^Aufruf: $p" <<<"$out" || fail "$p --help shows no usage line 'Aufruf: $p ...'"
  [ -s "$tmp/err" ] && fail "$p wrote to stderr: $(cat "$tmp/err")"

  page=$prefix/share/man/man1/$p.1.gz
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err"
  [ -s "$tmp/man.err" ] && fail "man --warnings on $p.1: $(cat "$tmp/man.err")"
  grep -q "^BEZEICHNUNG" "$tmp/man.txt" || fail "$p.1 has no BEZEICHNUNG section"
  [ "$(MANPATH='' man -M "$prefix/share/man" -w "$p" 2>&1)" = "$page" ] ||
    fail "man -M PREFIX/share/man does not find $p"
  lexgrog "$page" | grep -qF ": \"$p - " || fail "no whatis line in $p.1: $(lexgrog "$page")"
done

desktop=$prefix/share/applications/tuergong.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate found faults"
else
  echo "note: desktop-file-validate not installed (desktop-file-utils), desktop entry not validated"
fi
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "the desktop entry runs '$exec_line', not an installed program"
grep -qx "Terminal=true" "$desktop" || fail "the desktop entry does not start a terminal"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon '$icon' installed"

library=$prefix/share/tuergong/LIEDER
if [ -d "$src/LIEDER" ]; then
  diff -r "$src/LIEDER" "$library" >&2 || fail "the installed LIEDER differ from the source"
  named=$(help_library_path "$prefix/bin/tuergong")
  [ "$named" = "$library" ] || fail "tuergong --help names '$named', not $library"
fi

# The installed editor, found on PATH and started in a directory of its own, far from the
# build and source trees: the title screen, the editor, the browser on that directory, and
# the installed song library as drive L:.
mkdir "$tmp/WERK"
# The tmux server takes this environment: none of the caller's settings reach the editor.
for v in $(compgen -v TUERGONG_); do unset "$v"; done
e2e_start "cd '$tmp/WERK' && PATH='$prefix/bin':/usr/bin:/bin TUERGONG_DRIVE_C='$tmp' \
  TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none \
  TUERGONG_COM4=none tuergong; printf EXIT=\$?; sleep 60"
e2e_wait_for "MIT DEM PROGRAMM KANN MAN EINE MELODIE ERSTELLEN"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_expect_row 1 "  C:\\WERK"
if [ -d "$library" ]; then
  e2e_expect_row 11 "Laufwerk L: (Taste L)!"
  e2e_keys l
  e2e_wait_for "L:\\QUELLEN"
  e2e_expect_row 1 "  L:\\"
  e2e_expect_row 3 "║ QUELLEN      ║"
  first_song=$(cd "$library" && find . -maxdepth 1 -name '*.lid' -printf '%f\n' | LC_ALL=C sort | head -n1)
  e2e_expect_row 4 "║ $(printf '%-12s' "$first_song") ║"
fi
e2e_keys Escape
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Escape
e2e_wait_for "EXIT=0"

# The README's removal command leaves no file of the installation behind.
removal=$(sed -n '/^    rm -rf "\$PREFIX"/,/[^\\]$/p' "$src/README.md")
[ -n "$removal" ] || fail "no removal command (rm -rf \"\$PREFIX\"...) in the README"
PREFIX=$prefix bash -c "$removal"
left=$(cd "$prefix" && find . -mindepth 1)
[ -z "$left" ] || fail "the README's removal command leaves: $left"
e2e_finish
