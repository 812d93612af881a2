#!/usr/bin/env bash
# Journey: F4 walks the browser into C:\LIEDER to a prepared melody file and loads it;
# the melody is saved again under another name, changed, and loaded back with F4, which
# starts in the directory where the last browse ended.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
disk=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$disk"' EXIT
mkdir "$disk/LIEDER"
# z = 1, zmax = 2, r_ges = 12; notes C, D, pause; lengths 1/4, 1/4, 1/2.
printf '\x01\x00\x02\x00\x0c\x00\x0d\x0f\x00\x05\x05\x03' >"$disk/LIEDER/lied.lid"

e2e_start "cd '$disk' && TUERGONG_DRIVE_C='$disk' TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"

e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_expect_row 1 "  C:\\"
e2e_expect_row 2 "╔══════════════╗        Mit A-Z Laufwerks-"
e2e_expect_row 3 "║ LIEDER       ║"
e2e_expect_row 4 "║              ║        Mit ESC das Laden abbrechen."
e2e_expect_row 25 "╚══════════════╝"
e2e_expect_row 19 "Mit RETURN ins Unterverzeichnis gehen bzw."

e2e_keys Enter
e2e_wait_for "C:\\LIEDER\\."
e2e_expect_row 1 "  C:\\LIEDER"
e2e_expect_row 3 "║ .            ║"
e2e_expect_row 4 "║ ..           ║"
e2e_expect_row 5 "║ lied.lid     ║"
e2e_keys Down Down
e2e_wait_for "Mit RETURN Datei laden bzw."
e2e_expect_row 22 "C:\\LIEDER\\lied.lid"

e2e_keys Enter
e2e_wait_for "Es ist das File: lied.lid geladen."
e2e_expect_row 18 "Zeilen-Nr.: 2"
e2e_expect_row 19 "Ges.-Zeilenanzahl: 3"
e2e_expect_row 17 "───> D       1/4    <───┐"
e2e_wait_for "Geschwindigkeitswert ──> 4"

# Saved again as kopie.lid: the save goes where the browse ended.
e2e_keys F3
e2e_wait_for "ABSPEICHERN"
e2e_keys k o p i e Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "Es ist das File: kopie.lid geladen."
cmp -s "$disk/LIEDER/lied.lid" "$disk/LIEDER/kopie.lid" || { echo "FAIL: kopie.lid differs" >&2; E2E_FAILED=1; }

# A fourth line, then kopie.lid loaded back: three lines, the second one current.
e2e_keys PageDown Enter
e2e_wait_for "Ges.-Zeilenanzahl: 4"
e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_expect_row 1 "  C:\\LIEDER"
e2e_expect_row 5 "║ kopie.lid    ║"
e2e_expect_row 6 "║ lied.lid     ║"
e2e_keys Down Down Enter
e2e_wait_for "Ges.-Zeilenanzahl: 3"
e2e_expect_row 18 "Zeilen-Nr.: 2"
e2e_wait_for "Es ist das File: kopie.lid geladen."

e2e_keys Escape
e2e_wait_for "EXIT=0"
e2e_finish
