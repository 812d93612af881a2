# shellcheck shell=bash
# The files an installation must hold, relative to its prefix, one per line and sorted:
# the programs given, their manual pages, the song library and the pictures when the
# source tree has them, the documentation, the desktop entry and its icon.
# Usage: expected_files SOURCE_DIR PROGRAM...
expected_files() {
  local src=$1 p f
  shift
  {
    for p in "$@"; do
      echo "bin/$p"
      echo "share/man/man1/$p.1.gz"
    done
    if [ -d "$src/LIEDER" ]; then
      echo "share/tuergong/LIEDER/inhalt.txt"
      (cd "$src" && find LIEDER -type f) | sed 's|^|share/tuergong/|'
    fi
    for f in README.md copyright changelog.gz examples/70-tuergong-pcspkr.rules; do
      echo "share/doc/tuergong/$f"
    done
    for f in Notenschule.jpg Noten-Beispiel.jpg; do
      [ -f "$src/$f" ] && echo "share/doc/tuergong/$f"
    done
    echo "share/applications/tuergong.desktop"
    echo "share/icons/hicolor/scalable/apps/tuergong.svg"
  } | LC_ALL=C sort -u
}

# What the source tree does not have yet is named, so a shorter list is never silent.
note_missing_parts() {
  local src=$1
  [ -d "$src/LIEDER" ] || echo "note: no LIEDER/ in the source tree, no song library checked"
  [ -f "$src/Notenschule.jpg" ] || echo "note: no Notenschule.jpg in the source tree"
  [ -f "$src/Noten-Beispiel.jpg" ] || echo "note: no Noten-Beispiel.jpg in the source tree"
}

# Compares two sorted lists; prints what is missing and what is extra.
same_list() {
  local expected=$1 actual=$2 what=$3
  if ! diff -u "$expected" "$actual" >/dev/null; then
    echo "FAIL: $what differs from the expected files (- missing, + extra):" >&2
    diff -u "$expected" "$actual" | tail -n +3 | grep '^[-+]' >&2
    return 1
  fi
}

# The song library's folder as `tuergong --help` names it: the lines after "liegt in"
# joined (a long path is broken over several). Usage: help_library_path PROGRAM
help_library_path() {
  "$1" --help | sed -n '/liegt in$/,/^\(und ist \|Mehr dazu\)/p' | sed '1d;$d' | tr -d '\n'
}
