#!/usr/bin/env bash
# The terminal as a user meets it: too small at first (keys typed there never act, ESC
# leaves), then enlarged; ended by a signal, the terminal is usable again; an unknown
# terminal type falls back to a close one or ends at once with a message.
source "$(dirname "$0")/lib.sh"
e2e_begin "$1"
modes="stty -a | tr ' ;' '\n\n' | grep -E '^-?(echo|icanon)\$' | tr '\n' ' '"

# 1. Too small: the notice says how to go on and how to leave; Space typed there is
# dropped, so after the enlargement the title screen still waits.
e2e_tmux -f /dev/null new-session -d -x 80 -y 24 -s e2e \
  "$ports TUERGONG_SOUND=none sh -c 'echo \$\$ > $tmp/pid; exec \"\$bin\"'; $modes; printf DONE; sleep 60"
e2e_wait_for "Das Terminal ist zu klein."
e2e_wait_for "80 x 25"
e2e_wait_for "ESC beendet das Programm"
# Narrower still: the notice wraps between words instead of cutting them off.
e2e_tmux resize-window -t e2e -x 40 -y 14
e2e_wait_for "(jetzt 40 x 14)"
e2e_wait_for "vergrößern"
e2e_wait_for "Speichern)."
# Under 8 rows and 50 columns the way out is still there, broken to the window.
e2e_tmux resize-window -t e2e -x 30 -y 6
e2e_wait_for "(jetzt 30 x 6)"
e2e_wait_for "ESC beendet das Programm"
e2e_wait_for "sofort (ohne Speichern)."
e2e_keys Space
sleep 0.3
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_for "(Leertaste / Space)"
sleep 0.3
e2e_screen | grep -q "Probieren Sie die Note Fis" && fail "a Space typed at the notice started the editor"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
# A larger terminal shows the whole screen.
e2e_tmux resize-window -t e2e -x 100 -y 30
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_expect_row 1 "F2 -Anhören mit eingebautem"
kill -TERM "$(cat $tmp/pid)"
e2e_wait_for "DONE"
e2e_screen | grep -q "icanon echo DONE" || fail "icanon and echo not back on after SIGTERM"
next_journey 2

# 2. ESC at the notice ends the program, the terminal restored; in the editor, Del and
# ESC typed while the window was too small never act once it fits again.
e2e_start "$ports TUERGONG_SOUND=none \"\$bin\"; printf EXIT=\$?; $modes; printf DONE; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Enter Enter
e2e_wait_for "Ges.-Zeilenanzahl: 3"
e2e_tmux resize-window -t e2e -x 80 -y 24
e2e_wait_for "Das Terminal ist zu klein."
e2e_keys DC
sleep 0.3
e2e_tmux resize-window -t e2e -x 80 -y 25
e2e_wait_for "Ges.-Zeilenanzahl:"
sleep 0.3
e2e_expect_row 19 "Ges.-Zeilenanzahl: 3"
e2e_tmux resize-window -t e2e -x 80 -y 24
e2e_wait_for "Das Terminal ist zu klein."
e2e_keys Escape
e2e_wait_for "DONE"
e2e_screen | grep -q "EXIT=0icanon echo DONE" || fail "ESC at the notice: $(e2e_screen | grep DONE)"
next_journey 3

# 3. Other signals whose default ends the program restore the terminal too.
e2e_start "$ports TUERGONG_SOUND=none sh -c 'echo \$\$ > $tmp/pid; exec \"\$bin\"'; $modes; printf DONE; sleep 60"
e2e_wait_for "(Leertaste / Space)"
kill -USR1 "$(cat $tmp/pid)"
e2e_wait_for "DONE"
e2e_screen | grep -q "icanon echo DONE" || fail "icanon and echo not back on after SIGUSR1"
next_journey 4

# 4. A terminal type without a description here: the closest one, and a note after the
# end; with a bad sound setting a second one. Each takes one row, so the exit screen's
# credit lines (rows 12 and 15 of the last screen) move up by two rows only.
e2e_start "$ports TUERGONG_SOUND=laut TERM=xterm-kitty \"\$bin\"; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Escape
e2e_wait_for "TUERGONG_SOUND=laut"
e2e_expect_row 23 "tuergong: TERM=xterm-kitty ist hier unbekannt, gezeichnet wie xterm-256color."
e2e_expect_row 24 "tuergong: ohne Ton, TUERGONG_SOUND=laut geht nicht: unbekannter Wert"
e2e_expect_row 10 "Türgong-Melodie-Editor, Stand"
e2e_expect_row 13 "Danke fürs Komponieren"
next_journey 5

# 5. No full-screen terminal at all: a message naming TERM, status 1, at once, and the
# terminal's modes as they were.
for setting in "TERM=dumb" "-u TERM"; do
  e2e_start "stty -a > $tmp/before; env $setting $ports TUERGONG_SOUND=none \"\$bin\" 2>$tmp/err; printf EXIT=\$?; stty -a > $tmp/after; printf DONE; sleep 60"
  e2e_wait_for "DONE"
  e2e_screen | grep -q "EXIT=1" || fail "$setting: $(e2e_screen | grep DONE)"
  grep -q "TERM" "$tmp/err" && grep -q "Bitte TERM" "$tmp/err" || fail "$setting: message '$(cat "$tmp/err")'"
  cmp -s "$tmp/before" "$tmp/after" || fail "$setting: the terminal's modes changed"
  next_journey "5${setting:0:3}"
done

# 7. The escape delay counts from when the bytes arrived: ESC and "[A" 40 ms apart (a slow
# link) are Up; ESC typed during a beep and "p" 150 ms later are ESC, then p.
e2e_start "$ports TUERGONG_SOUND=none \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Escape; sleep 0.04; e2e_keys -l "[A"
e2e_wait_for "───> G  "
e2e_keys x; sleep 0.05; e2e_keys Escape; sleep 0.15; e2e_keys p
e2e_wait_for "EXIT=0"
next_journey 7

# 6. A file-size limit (ulimit -f): a save beyond it is a write error like a full disk.
drive=$tmp/drive
mkdir -p "$drive/LIEDER"
printf 'old' > "$drive/LIEDER/lied1.lid"
e2e_start "cd $drive/LIEDER && TUERGONG_DRIVE_C=$drive $ports TUERGONG_SOUND=none sh -c 'ulimit -f 0; exec \"\$bin\"'; printf EXIT=\$?; $modes; printf DONE; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F3
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys -l "lied1"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "ist schon vorhanden!!"
e2e_keys Space
e2e_wait_for "geht nicht zu speichern!"
[ "$(cat "$drive/LIEDER/lied1.lid")" = old ] || fail "the old file was not kept"
[ "$(ls -A "$drive/LIEDER")" = lied1.lid ] || fail "the directory holds: $(ls -A "$drive/LIEDER")"
e2e_keys Space
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys Escape
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Escape
e2e_wait_for "DONE"
e2e_screen | grep -q "EXIT=0icanon echo DONE" || fail "with ulimit -f: $(e2e_screen | grep DONE)"
e2e_finish
