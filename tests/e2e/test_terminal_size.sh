#!/usr/bin/env bash
# Journey: sizes beyond any real terminal. A terminal that reports 40000 x 40000 (stty in
# the pane), LINES and COLUMNS of 40000 and a resize to 65535 x 65535 while the editor
# runs: the screen is shown, the keys act, the memory stays small and ESC ends the
# program with status 0; a terminal too small still gets its notice with ESC as way out.
# shellcheck disable=SC2034  # E2E_FAILED is read by e2e_finish (lib.sh)
source "$(dirname "$0")/lib.sh"
bin=$1
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
ports="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
starts=0
start() {  # the command before the editor, and its environment
  e2e_cleanup
  starts=$((starts + 1))
  E2E_SOCKET="${E2E_SOCKET%-run*}-run$starts"
  e2e_start "$1; env $2 $ports TUERGONG_SOUND=none \"\$bin\"; printf EXIT=\$?; sleep 60"
}
# The editor's resident memory (its pane's shell runs it as its child), in kB.
editor_rss_kb() {
  local shell pid
  shell=$(e2e_tmux display -p -t e2e '#{pane_pid}')
  pid=$(pgrep -P "$shell" | head -n1)
  awk '/^VmRSS/ {print $2}' "/proc/$pid/status"
}
small_memory() {
  local rss
  rss=$(editor_rss_kb)
  [ -n "$rss" ] && [ "$rss" -lt 65536 ] || fail "$1: the editor holds ${rss:-?} kB"
}
edit_then_leave() {
  e2e_wait_for "(Leertaste / Space)" || return
  small_memory "$1"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis" || return
  e2e_keys Enter
  e2e_wait_for "Ges.-Zeilenanzahl: 2"
  e2e_keys Escape
  e2e_wait_for "EXIT=0"
}

start "stty rows 40000 cols 40000" ""
edit_then_leave "a terminal of 40000 x 40000"

start "true" "LINES=40000 COLUMNS=40000"
edit_then_leave "LINES and COLUMNS of 40000"

start "true" "LINES=abc COLUMNS=-3"
edit_then_leave "LINES and COLUMNS that are no size"

# Resized while it runs: the kernel tells the editor (SIGWINCH) of the new size.
start "true" ""
e2e_wait_for "(Leertaste / Space)"
stty -F "$(e2e_tmux display -p -t e2e '#{pane_tty}')" rows 65535 cols 65535
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
small_memory "resized to 65535 x 65535"
e2e_keys Escape
e2e_wait_for "EXIT=0"

# Too small still: the notice, and ESC ends the program.
start "stty rows 20 cols 60" ""
e2e_wait_for "Das Terminal ist zu klein."
e2e_wait_for "(jetzt 60 x 20)"
e2e_keys Escape
e2e_wait_for "EXIT=0"
e2e_finish
