#!/usr/bin/env bash
# The window closed as a user closes it (tmux kill-session) while the editor holds unsaved
# lines, with the editor started the two ways a user starts it: by a non-interactive shell
# that goes on after it (bash -c 'tuergong; sleep 5'), and as a job of an interactive shell
# (bash -i), which forwards its own hang-up while the kernel sends one. Each way several
# times, as the signals race: every run leaves exactly one copy, byte for byte, and no
# hidden temporary file.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
runs=${TUERGONG_WINDOW_CLOSE_RUNS:-5}
settings="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none TUERGONG_SOUND=none"

# Enter copies the line below it, Up raises it to G: z 1, zmax 1, tempo 16, Fis G, 1/4 1/4.
hex_of() { od -An -tx1 "$1" | tr -d ' \n'; }
expected=0100010010001314 expected=${expected}0505

# The editor's command line: its pid noted, then the editor in place of the little shell.
editor_command() {
  echo "cd $tmp && XDG_STATE_HOME=$tmp/state $settings sh -c 'echo \$\$ > $tmp/pid; exec \"\$bin\"'"
}

editor_gone() { ! kill -0 "$(cat "$tmp/pid")" 2>/dev/null; }

# Types the lines, closes the window and checks what the state folder holds.
close_with_lines_typed() {
  local how=$1 run=$2
  e2e_wait_for "(Leertaste / Space)" || return
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis" || return
  e2e_keys Enter Up
  e2e_wait_for "───> G  " || return
  e2e_tmux kill-session -t e2e
  e2e_wait_until "$how $run: the editor ends" editor_gone
  local copies=$tmp/state/tuergong
  local listing
  listing=$(ls -A "$copies" 2>&1 | tr '\n' ' ')
  [ "$listing" = "RET00001.LID " ] || { fail "$how $run: the folder holds: $listing"; return; }
  [ "$(hex_of "$copies/RET00001.LID")" = "$expected" ] ||
    fail "$how $run: the copy holds $(hex_of "$copies/RET00001.LID")"
}

for run in $(seq 1 "$runs"); do
  rm -rf "$tmp/state" "$tmp/pid"
  editor_command >"$tmp/editor.sh"  # read by the shell as its command line, quotes and all
  e2e_start "bash -c '. $tmp/editor.sh; sleep 5'"
  close_with_lines_typed "bash -c" "$run"
  next_journey "c$run"

  rm -rf "$tmp/state" "$tmp/pid"
  e2e_start "bash --norc -i"
  e2e_wait_until "an interactive shell" test -n "$(e2e_screen | tr -d ' \n')"
  e2e_keys -l "$(editor_command)"
  e2e_keys Enter
  close_with_lines_typed "bash -i" "$run"
  next_journey "i$run"
done
e2e_finish
