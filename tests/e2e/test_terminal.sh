#!/usr/bin/env bash
# The terminal as a user meets it: too small at first, then enlarged; ended by a signal,
# the terminal is usable again (echo and line editing back on).
source "$(dirname "$0")/lib.sh"
bin=$1
e2e_tmux -f /dev/null new-session -d -x 80 -y 24 -s e2e \
  "TUERGONG_SOUND=none sh -c 'echo \$\$ > /tmp/$E2E_SOCKET.pid; exec $bin'; stty -a | tr ' ;' '\n\n' | grep -E '^-?(echo|icanon)\$' | tr '\n' ' '; printf DONE; sleep 60"
e2e_wait_for "Das Terminal ist zu klein."
e2e_wait_for "80 x 25"
e2e_keys Space   # held back until the screen fits
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_for "Probieren Sie die Note Fis"
# A larger terminal shows the whole screen.
e2e_tmux resize-window -t e2e -x 100 -y 30
sleep 0.3
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_expect_row 1 "F2 -Anhören mit eingebautem"
kill -TERM "$(cat /tmp/$E2E_SOCKET.pid)"
e2e_wait_for "DONE"
e2e_screen | grep -q "icanon echo DONE" || { echo "FAIL: the shell did not find icanon and echo on after SIGTERM" >&2; E2E_FAILED=1; }
e2e_screen | grep -q -- "-icanon" && { echo "FAIL: icanon still off after SIGTERM" >&2; E2E_FAILED=1; }
e2e_screen | grep -q -- "-echo " && { echo "FAIL: echo still off after SIGTERM" >&2; E2E_FAILED=1; }
rm -f /tmp/$E2E_SOCKET.pid
e2e_finish
