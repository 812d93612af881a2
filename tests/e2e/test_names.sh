#!/usr/bin/env bash
# Journey: the names the program shows keep naming their entries while other programs
# change the directory. A loaded abc.lid is saved again after another program made
# ABC.lid beside it: the save goes to abc.lid, ABC.lid is untouched and listed as an alias.
# Then the current directory, shown by its alias MEINEL~1, is removed and "Meine Lieder 99"
# made: the save under MEINEL~1 is refused instead of landing in the newcomer.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
disk=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$disk"' EXIT
mkdir -p "$disk/c/LIEDER" "$disk/n/Meine Lieder 01"
printf '\x00\x00\x00\x00\x10\x00\x13\x05' >"$disk/c/LIEDER/abc.lid"
settings="TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none TUERGONG_DRIVE_L=none"

fail() {
  echo "FAIL: $*" >&2
  # shellcheck disable=SC2034 # e2e_finish reads it
  E2E_FAILED=1
}
bytes() { od -An -tx1 -v "$1" 2>/dev/null | xargs; }
expect_bytes() { [ "$(bytes "$1")" = "$2" ] || fail "$1 holds '$(bytes "$1")', expected '$2'"; }

e2e_start "cd '$disk/c/LIEDER' && TUERGONG_DRIVE_C='$disk/c' $settings \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F4
e2e_wait_for "C:\\LIEDER\\."
e2e_expect_row 5 "║ abc.lid      ║"
e2e_keys Down Down Enter
e2e_wait_for "Es ist das File: abc.lid geladen."
e2e_keys Up  # Fis becomes G
e2e_wait_for "───> G "

printf 'fremd' >"$disk/c/LIEDER/ABC.lid"
e2e_keys F3
e2e_wait_for "MELODIE ALS"
e2e_keys -l "abc"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_keys Space
e2e_wait_for "ist schon vorhanden!!"
e2e_expect_row 20 'Die Datei "abc.lid" ist schon vorhanden!!'
e2e_keys Space
e2e_wait_for "Es ist das File: abc.lid geladen."
expect_bytes "$disk/c/LIEDER/abc.lid" "00 00 00 00 10 00 14 05"
expect_bytes "$disk/c/LIEDER/ABC.lid" "66 72 65 6d 64"
e2e_keys F4
e2e_wait_for "C:\\LIEDER\\."
e2e_expect_row 5 "║ abc.lid      ║"
e2e_expect_row 6 "║ abc~1.lid    ║"
e2e_keys Escape
e2e_wait_for "Es ist das File: abc.lid geladen."
e2e_keys Escape
e2e_wait_for "EXIT=0"

e2e_cleanup
E2E_SOCKET="$E2E_SOCKET-n"  # a server of its own: the first one may still be going away
e2e_start "cd '$disk/n/Meine Lieder 01' && TUERGONG_DRIVE_N='$disk/n' $settings \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
rmdir "$disk/n/Meine Lieder 01"
mkdir "$disk/n/Meine Lieder 99"
e2e_keys F3
e2e_wait_for "MELODIE ALS"
e2e_keys -l "where"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_expect_row 21 '"N:\MEINEL~1\where.lid"'
e2e_keys Space
e2e_wait_for "geht nicht zu speichern!"
e2e_expect_row 19 'Datei " N:\MEINEL~1\where.lid "'
[ -z "$(ls -A "$disk/n/Meine Lieder 99")" ] ||
  fail "the newcomer holds: $(ls -A "$disk/n/Meine Lieder 99")"
# The browser, started where the current directory was, goes up to the drive's root and
# lists the newcomer under a name of its own.
e2e_keys Space
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys Escape
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F4
e2e_wait_for "MEINEL~2"
e2e_expect_row 1 "  N:\\"
e2e_expect_row 3 "║ MEINEL~2     ║"
e2e_keys Escape Escape
e2e_wait_for "EXIT=0"
e2e_finish
