#!/usr/bin/env bash
# Journey: F5 with the built-in gong emulator on COM1 (sim): the melody is stored and
# checked, then the program ends with status 0 and nothing on stderr but the two lines on
# the copy that ESC kept of the unsaved melody. ./test.sh runs it
# again with the sanitized build, where a fault at the end (a port that outlives the
# clock it runs on) shows on stderr.
# shellcheck disable=SC2034  # E2E_FAILED is read by e2e_finish (lib.sh)
source "$(dirname "$0")/lib.sh"
bin=$1
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT

e2e_start "TUERGONG_COM1=sim TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none TUERGONG_SOUND=none $bin 2>$tmp/err; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_keys Enter Up
e2e_wait_for "Ges.-Zeilenanzahl: 2"
e2e_keys F5
e2e_wait_for "COM-Port-Nummer: 1 ist eingestellt."
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!"
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 2"
e2e_keys Escape
e2e_wait_for "EXIT=0"
copy_lines="tuergong: ungespeicherte Melodie in $XDG_STATE_HOME/tuergong/RET00001.LID
tuergong: Notkopien liegen im Editor auf Laufwerk R: (F4, dann R)"
if [ "$(cat "$tmp/err")" != "$copy_lines" ]; then
  echo "FAIL: stderr at the end:" >&2
  head -40 "$tmp/err" >&2
  E2E_FAILED=1
fi
e2e_finish
