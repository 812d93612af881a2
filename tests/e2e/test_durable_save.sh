#!/usr/bin/env bash
# Journey: a save reaches the disk before it takes the file's name. The editor's F3 (a new
# file) and tuergong-lid replacing a file run under strace; in each the hidden temporary
# file is flushed before it is renamed to the melody's name, and the directory after it.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
lid="${TUERGONG_BUILD_DIR:-$(dirname "$bin")}/lid/tuergong-lid"
if ! command -v strace >/dev/null; then
  echo "SKIP: strace is not installed" >&2
  exit 77
fi
drive=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$drive"' EXIT
calls="-e trace=openat,fsync,fdatasync,rename,renameat,renameat2,link,linkat"

# Checks a strace log (-y: descriptors with their paths) for one save to TARGET: the
# temporary file's fsync comes before the rename or link that gives it TARGET's name,
# and the directory's fsync after it.
check_order() {
  local log=$1 target=$2 what=$3
  awk -v target="$target" -v what="$what" '
    /fsync\(/ {
      if (index($0, "/." target ".")) temp_synced = 1
      else if (named && index($0, "<" dir ">")) dir_synced = 1
    }
    /(rename|renameat2?|link|linkat)\(/ && index($0, "/" target "\"") && $0 !~ /= -1/ {
      if (!temp_synced) { print "FAIL: " what ": renamed before the temporary file was flushed"; bad = 1 }
      named = 1
    }
    END {
      if (!named) { print "FAIL: " what ": no rename to " target; bad = 1 }
      else if (!dir_synced) { print "FAIL: " what ": the directory was not flushed after the rename"; bad = 1 }
      exit bad
    }' dir="$drive/LIEDER" "$log" >&2 || { E2E_FAILED=1; sed 's/^/  strace: /' "$log" | grep -E 'fsync|rename|link' >&2; }
}

mkdir "$drive/LIEDER"
e2e_start "cd '$drive/LIEDER' && TUERGONG_DRIVE_C='$drive' TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none strace -f -y $calls -o '$drive/editor.log' \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F3
e2e_wait_for "MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN"
e2e_keys -l "neu"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "Es ist das File: neu.lid geladen."
e2e_keys Escape
e2e_wait_for "EXIT=0"
check_order "$drive/editor.log" "neu.lid" "editor save"

# tuergong-lid replacing an existing file (the rename over it).
printf 'alt' >"$drive/LIEDER/ziel.lid"
strace -f -y $calls -o "$drive/lid.log" "$lid" convert "$drive/LIEDER/neu.lid" "$drive/LIEDER/ziel.lid" -f \
  >/dev/null 2>&1 || { echo "FAIL: tuergong-lid convert failed" >&2; E2E_FAILED=1; }
check_order "$drive/lid.log" "ziel.lid" "tuergong-lid replacing a file"
if ! cmp -s "$drive/LIEDER/neu.lid" "$drive/LIEDER/ziel.lid"; then
  echo "FAIL: ziel.lid differs" >&2
  E2E_FAILED=1
fi
e2e_finish
