#!/usr/bin/env bash
# Unsaved work is never lost on a way out: a melody changed since the start and then the
# window closed (SIGHUP), the program killed (SIGTERM), ESC pressed or another melody
# loaded over it with F4 is in the state folder, byte for byte, and the lines after the end
# say where; a saved melody leaves no copy, and the same melody twice only one. The copies
# are drive R: in F4, from where one is loaded and saved to C: again.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
copies=$tmp/state/tuergong
mkdir -p "$tmp/work"

# Starts the editor in $tmp/work (drive C:), its state folder under $tmp/state, and opens
# the editor.
start() {
  e2e_start "cd $tmp/work && XDG_STATE_HOME=$tmp/state TUERGONG_DRIVE_C=$tmp/work $ports TUERGONG_SOUND=none sh -c 'echo \$\$ > $tmp/pid; exec \"\$bin\"'; echo EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis"
}

# Enter copies the line below it, Up raises it: z 1, zmax 1, tempo 16, Fis and G (or Gis),
# 1/4 1/4.
hex_of() { od -An -tx1 "$1" | tr -d ' \n'; }
with_g=0100010010001314 with_g=${with_g}0505
with_gis=0100010010001315 with_gis=${with_gis}0505
type_melody() {
  case $1 in
    g) e2e_keys Enter Up && e2e_wait_for "───> G  " ;;
    gis) e2e_keys Enter Up Up && e2e_wait_for "───> Gis" ;;
  esac
}

folder_holds() { [ "$(ls -A "$copies" 2>/dev/null | tr '\n' ' ')" = "$1" ] || fail "$2: the folder holds: $(ls -A "$copies" 2>&1)"; }
copy_holds() { [ "$(hex_of "$copies/$1")" = "$2" ] || fail "$3: $1 holds $(hex_of "$copies/$1")"; }
named() { e2e_screen | tr -d '\n' | grep -qF "ungespeicherte Melodie in $copies/$1" || fail "$2: $1 is not named: $(e2e_screen)"; }

# Saves the melody as NAME.lid in C:'s current directory.
save_as() {
  e2e_keys F3
  e2e_wait_for "zu speichernden File-Namen eintippen"
  e2e_keys -l "$1"
  e2e_keys Enter
  e2e_wait_for "Nur zur Kontrolle!"
  e2e_keys Space
  e2e_wait_for "Es ist das File: $1.lid geladen."
}

# 1. Each signal: a new copy, numbered on, the older one kept; its path after the end. The
#    same melody once more is not copied again: the line names the copy that holds it.
for sig in HUP:g:RET00001.LID TERM:gis:RET00002.LID HUP:gis:RET00002.LID; do
  IFS=: read -r name melody copy <<<"$sig"
  start
  type_melody "$melody"
  kill -"$name" "$(cat "$tmp/pid")"
  e2e_wait_for "EXIT="
  named "$copy" "SIG$name"
  next_journey "$name$melody"
done
folder_holds "RET00001.LID RET00002.LID " "signals"
copy_holds RET00001.LID "$with_g" "SIGHUP"
copy_holds RET00002.LID "$with_gis" "SIGTERM"

# 2. Saved with F3, then the window closed: nothing to keep.
rm -rf "$tmp/state"
start
type_melody g
save_as lied
kill -HUP "$(cat "$tmp/pid")"
e2e_wait_for "EXIT="
[ -e "$copies" ] && fail "a saved melody was copied: $(ls -A "$copies")"
next_journey saved

# 3. ESC leaves without a question, as it always did, but the unsaved lines are kept, and
#    the lines after the end say where and that the editor shows them; the same melody
#    left once more makes no second copy. After F3, or with nothing typed, ESC keeps nothing.
start
e2e_keys Escape
e2e_wait_for "EXIT=0"
[ -e "$copies" ] && fail "ESC with nothing typed made a copy: $(ls -A "$copies")"
next_journey esc_untouched
for run in 1 2; do
  start
  type_melody g
  e2e_keys Escape
  e2e_wait_for "EXIT=0"
  named RET00001.LID "ESC $run"
  e2e_wait_for "Notkopien liegen im Editor auf Laufwerk R: (F4, dann R)"
  next_journey "esc$run"
done
folder_holds "RET00001.LID " "ESC"
copy_holds RET00001.LID "$with_g" "ESC"
start
type_melody gis
save_as saved
e2e_keys Escape
e2e_wait_for "EXIT=0"
folder_holds "RET00001.LID " "ESC after F3"
! e2e_screen | grep -qF "ungespeicherte Melodie" || fail "ESC after F3 names a copy: $(e2e_screen)"
next_journey esc_saved
rm "$tmp/work/saved.lid"  # lied.lid alone, so the browser's bar starts on it

# 4. F4 loading over unsaved lines keeps them first.
start
type_melody gis
e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_wait_for "Laufwerk R: (Taste R)!"
e2e_wait_for "║ lied.lid     ║"
e2e_keys Enter
e2e_wait_for "Es ist das File: lied.lid geladen."
folder_holds "RET00001.LID RET00002.LID " "F4"
copy_holds RET00002.LID "$with_gis" "F4"

# 5. F4 and R list the copies; one loaded and saved to C: again is a melody file of C:.
e2e_keys F4
e2e_wait_for "Laufwerk R: (Taste R)!"
e2e_keys r
e2e_wait_for "R:\\ret00001.lid"
e2e_expect_row 1 "  R:\\"
e2e_expect_row 3 "║ ret00001.lid ║"
e2e_expect_row 4 "║ ret00002.lid ║"
e2e_keys Down Enter
e2e_wait_for "Es ist das File: ret00002.lid geladen."
e2e_keys F4
e2e_wait_for "Laufwerk R: (Taste R)!"
e2e_keys c
e2e_wait_for "║      C:      ║"
e2e_keys Escape
e2e_wait_for "Es ist das File: ret00002.lid geladen."
save_as rett
[ "$(hex_of "$tmp/work/rett.lid")" = "$with_gis" ] || fail "rett.lid holds $(hex_of "$tmp/work/rett.lid")"
e2e_keys Escape
e2e_wait_for "EXIT=0"
folder_holds "RET00001.LID RET00002.LID " "R:"
e2e_finish
