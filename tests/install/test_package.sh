#!/usr/bin/env bash
# `cpack -G DEB` makes tuergong_VERSION_ARCH.deb: it holds exactly the files of an
# installation below /usr, depends on the libraries the programs link, its programs are
# built with Debian's hardening and run when unpacked. The package is left in OUT_DIR for the lintian check.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR VERSION OUT_DIR PROGRAM...
set -u
here=$(dirname "$0")
source "$here/files.sh"
build=$1 src=$2 version=$3 out=$4
shift 4
programs=()
for p; do [ -n "$p" ] && programs+=("$p"); done  # a program not built comes as ""
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
note_missing_parts "$src"

rm -rf "$out" && mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAIL: cpack -G DEB failed" >&2
  exit 1
fi
deb=$out/tuergong_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$out")" >&2; exit 1; }

expected_files "$src" "${programs[@]}" | sed 's|^|usr/|' >"$out/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort >"$out/actual"
same_list "$out/expected" "$out/actual" "dpkg-deb -c" || failed=1
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . >&2 && fail "files not owned by root"

# dpkg-shlibdeps filled in the libraries: the C library and ncurses at least.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libstdc++6; do
  [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: '$depends'"
done
# SDL2 and libpulse are loaded by the audio output at run time, out of dpkg-shlibdeps' sight: named by hand.
[[ "$depends" == *libsdl2-2.0* ]] || fail "Depends lacks SDL2, which the audio output loads: '$depends'"
[[ "$depends" == *libpulse0* ]] || fail "Depends lacks libpulse0, which the audio output loads: '$depends'"
# What tuergong-lid runs when it is there: lilypond for sheet music, abc2midi for ABC tunes.
if [[ " ${programs[*]} " == *" tuergong-lid "* ]]; then
  suggests=$(dpkg-deb -f "$deb" Suggests)
  [ "$suggests" = "lilypond, abcmidi" ] || fail "Suggests is '$suggests', not 'lilypond, abcmidi'"
fi

dpkg-deb -x "$deb" "$out/root"
for p in "${programs[@]}"; do
  got=$("$out/root/usr/bin/$p" --version) || fail "unpacked $p --version: exit status $?"
  [ "$got" = "$p $version" ] || fail "unpacked $p --version printed '$got'"
done

# PIE, stack protector, fortified calls, RELRO and BIND_NOW (lintian's hardening tags);
# control-flow protection is not asked for, as Debian 12's start files do not have it.
if command -v hardening-check >/dev/null; then
  for p in "${programs[@]}"; do
    hardening-check --nocfprotection "$out/root/usr/bin/$p" >"$out/hardening-$p.log" 2>&1 ||
      fail "$p lacks hardening: $(grep -E ': no' "$out/hardening-$p.log" | tr -s ' ' | paste -sd ';')"
  done
else
  fail "hardening-check (Debian package devscripts) is not installed"
fi
exit $failed
