#!/usr/bin/env bash
# The notes after the end of a run are broken between words onto rows of 80 columns, each
# note whole: none is cut, however long its reason.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
delay=123456789012
note="tuergong: ESCDELAY=$delay: außerhalb von 0 bis 10000 (Millisekunden); es galten 100 ms."

e2e_start "ESCDELAY=$delay $ports TUERGONG_SOUND=none \"\$bin\" 2>$tmp/err; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Escape
e2e_wait_for "EXIT=0"
[ "$(wc -l <"$tmp/err")" = 2 ] || fail "the note takes $(wc -l <"$tmp/err") lines: $(cat "$tmp/err")"
[ "$(tr '\n' ' ' <"$tmp/err")" = "$note " ] || fail "the note is not whole: $(cat "$tmp/err")"
while IFS= read -r line; do
  [ "${#line}" -le 80 ] || fail "a line of ${#line} columns: $line"
done <"$tmp/err"
e2e_finish
