#!/usr/bin/env bash
# Journey: compose a two-line melody, F3, type a name, confirm, and the file on the
# temporary drive C: holds the melody's bytes; a second F3 under the same name asks
# before overwriting, and ESC there keeps the file.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
drive=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$drive"' EXIT
mkdir "$drive/LIEDER"
e2e_start "cd '$drive/LIEDER' && TUERGONG_DRIVE_C='$drive' TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"

# Line 2: Gis (21), an eighth (7); one step faster (r_ges 15). The cursor stays on line 2.
e2e_keys Enter Up Up Right s
e2e_wait_for "Geschwindigkeitswert ──> 1"
e2e_expect_row 17 "───> Gis     1/8    <───┐"

e2e_keys F3
e2e_wait_for "MELODIE ALS *.LID - FILE AUF DEM PC ABSPEICHERN"
e2e_expect_row 17 "<─── zu speichernden File-Namen eintippen"
e2e_keys -l "Lied1-"
e2e_wait_for "lied1"
e2e_expect_row 17 "   lied1        <─── zu speichernden"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_expect_row 21 '"C:\LIEDER\lied1.lid"'
e2e_keys Space
e2e_wait_for "Es ist das File: lied1.lid geladen."
expected="01 00 01 00 0f 00 13 15 05 07"
actual=$(od -An -tx1 -v "$drive/LIEDER/lied1.lid" 2>/dev/null | xargs)
if [ "$actual" != "$expected" ]; then
  echo "FAIL: lied1.lid holds '$actual', expected '$expected'" >&2
  E2E_FAILED=1
fi
if [ "$(ls -A "$drive/LIEDER")" != "lied1.lid" ]; then
  echo "FAIL: the directory holds: $(ls -A "$drive/LIEDER")" >&2
  E2E_FAILED=1
fi

# The same name again, after a change: the overwrite question, ESC keeps the old file.
e2e_keys Down
e2e_keys F3
e2e_wait_for "MELODIE ALS"
e2e_keys -l "lied1"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "ist schon vorhanden!!"
e2e_expect_row 20 'Die Datei "lied1.lid" ist schon vorhanden!!'
e2e_keys Escape
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys Escape
e2e_wait_for "Es ist das File: lied1.lid geladen."
actual=$(od -An -tx1 -v "$drive/LIEDER/lied1.lid" 2>/dev/null | xargs)
if [ "$actual" != "$expected" ]; then
  echo "FAIL: after ESC lied1.lid holds '$actual', expected '$expected'" >&2
  E2E_FAILED=1
fi

e2e_keys Escape
e2e_wait_for "EXIT=0"
e2e_finish
