#!/usr/bin/env bash
# Unsaved work outlives a closed terminal: a melody changed since the start and then the
# window closed (SIGHUP) or the program killed (SIGTERM) is in the state folder, byte for
# byte, and the terminal says where; a saved melody leaves no copy, ESC asks for none.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
ports="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
copies=$tmp/state/tuergong
mkdir -p "$tmp/work"

# Starts the editor in $tmp/work, its state folder under $tmp/state, and opens the editor.
start() {
  e2e_start "cd $tmp/work && XDG_STATE_HOME=$tmp/state $ports TUERGONG_SOUND=none sh -c 'echo \$\$ > $tmp/pid; exec $bin'; echo EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis"
}

# Enter copies the line below it, Up raises it to G: z 1, zmax 1, tempo 16, Fis G, 1/4 1/4.
hex_of() { od -An -tx1 "$1" | tr -d ' \n'; }
expected=0100010010001314 expected=${expected}0505

# 1. Each signal: a new copy, numbered on, the older one kept; its path after the end.
n=0
for sig in HUP TERM; do
  n=$((n + 1))
  start
  e2e_keys Enter Up
  e2e_wait_for "───> G  "
  kill -"$sig" "$(cat "$tmp/pid")"
  e2e_wait_for "EXIT="
  copy=$copies/RET0000$n.LID
  [ -f "$copy" ] || fail "SIG$sig: no $copy: $(ls -A "$copies" 2>&1)"
  [ "$(hex_of "$copy")" = "$expected" ] || fail "SIG$sig: the copy holds $(hex_of "$copy")"
  e2e_screen | tr -d '\n' | grep -qF "ungespeicherte Melodie in $copy" ||
    fail "SIG$sig: the copy is not named: $(e2e_screen)"
  next_journey "$sig"
done
[ "$(ls -A "$copies" | tr '\n' ' ')" = "RET00001.LID RET00002.LID " ] ||
  fail "the folder holds: $(ls -A "$copies")"

# 2. Saved with F3, then the window closed: nothing to keep.
rm -rf "$tmp/state"
start
e2e_keys Enter
e2e_wait_for "Ges.-Zeilenanzahl: 2"
e2e_keys F3
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys -l "lied"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "Ges.-Zeilenanzahl: 2"
[ -f "$tmp/work/lied.lid" ] || fail "not saved: $(ls -A "$tmp/work")"
kill -HUP "$(cat "$tmp/pid")"
e2e_wait_for "EXIT="
[ -e "$copies" ] && fail "a saved melody was copied: $(ls -A "$copies")"
next_journey saved

# 3. ESC leaves without saving, as the user chose: no copy either.
start
e2e_keys Enter
e2e_wait_for "Ges.-Zeilenanzahl: 2"
e2e_keys Escape
e2e_wait_for "EXIT=0"
[ -e "$copies" ] && fail "ESC made a copy: $(ls -A "$copies")"
e2e_finish
