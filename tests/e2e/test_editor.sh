#!/usr/bin/env bash
# Journey: title screen, start, a few editing keys, ESC, and the exit screen stays.
source "$(dirname "$0")/lib.sh"
bin=$1
e2e_start "TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none $bin; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_expect_row 1 "*******"
e2e_expect_row 2 "MIT DEM PROGRAMM KANN MAN EINE MELODIE ERSTELLEN UND"
e2e_expect_row 9 'Die Files "Notenschule.jpg" und "Noten-Beispiel.jpg" liegen dem'
e2e_expect_row 18 "Im Prg. eingestellt     NOTE                   TONLÄNGE"
e2e_expect_row 25 "(ESC) Programm beenden"

e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_expect_row 17 "───> Fis     1/4    <───┐"
e2e_expect_row 18 "Zeilen-Nr.: 1"
e2e_expect_row 19 "Ges.-Zeilenanzahl: 1"

# A second line, a semitone up, dotted, one step shorter, then faster.
e2e_keys Enter
e2e_wait_for "Zeilen-Nr.: 2"
e2e_keys Up v Right s
e2e_wait_for "Geschwindigkeitswert ──> 1"
e2e_expect_row 16 "Fis     1/4"
e2e_expect_row 17 "───> G       1/8 _V <───┐"
e2e_expect_row 19 "Ges.-Zeilenanzahl: 2"
# Back to the first line and delete it: the new-melody panel stays, one line is left.
e2e_keys PageUp
e2e_wait_for "Zeilen-Nr.: 1"
e2e_keys DC
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_expect_row 17 "───> G       1/8 _V <───┐"
# A terminal whose Enter sends CR LF appends one line; Ctrl+J (LF) and Ctrl+Space (NUL)
# are keys of their own that the editor refuses: the RETURN after them makes three.
e2e_keys -H 0d 0a
e2e_wait_for "Ges.-Zeilenanzahl: 2"
e2e_keys C-j C-Space Enter
e2e_wait_for "Ges.-Zeilenanzahl: 3"
sleep 0.3
e2e_expect_row 19 "Ges.-Zeilenanzahl: 3"

e2e_keys Escape
e2e_wait_for "EXIT=0"
# The two lines on the copy of the unsaved lines move the exit screen up by two rows.
e2e_expect_row 10 "Türgong-Melodie-Editor"
e2e_expect_row 13 "Danke"
e2e_expect_row 23 "tuergong: ungespeicherte Melodie in"
e2e_expect_row 24 "tuergong: Notkopien liegen im Editor auf Laufwerk R: (F4, dann R)"
e2e_finish
