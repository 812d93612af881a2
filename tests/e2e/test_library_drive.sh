#!/usr/bin/env bash
# Journey: the song library one key away. The program from its build folder (as ./run.sh
# starts it), far from the source tree and with TUERGONG_DRIVE_L unset, shows the source
# tree's LIEDER as drive L:: the browser's hint names it, L lists the songs, RETURN loads
# one, and a save there is refused (read-only). TUERGONG_DRIVE_L=none turns L: off.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
library=$(realpath "$(dirname "$0")/../../LIEDER")
disk=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$disk"' EXIT
fail() {
  echo "FAIL: $*" >&2
  # shellcheck disable=SC2034 # e2e_finish reads it
  E2E_FAILED=1
}
settings="TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
first_song=$(cd "$library" && find . -maxdepth 1 -name '*.lid' -printf '%f\n' | LC_ALL=C sort | head -n1)
before=$(cd "$library" && find . -type f -printf '%p %s %T@\n' | sort)

start() {
  e2e_start "cd '$disk' && env -u TUERGONG_DRIVE_L TUERGONG_DRIVE_C='$disk' $settings $1 \"\$bin\"; printf EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis"
  e2e_keys F4
  e2e_wait_for "Laufwerk"
}

start ""
e2e_expect_row 10 "Die Liedersammlung steht auf"
e2e_expect_row 11 "Laufwerk L: (Taste L)!"
e2e_keys l
e2e_wait_for "L:\\QUELLEN"
e2e_expect_row 1 "  L:\\"
e2e_expect_row 3 "║ QUELLEN      ║"
e2e_expect_row 4 "║ $(printf '%-12s' "$first_song") ║"
e2e_keys Down Enter
e2e_wait_for "Es ist das File: $first_song geladen."

e2e_keys F3
e2e_wait_for "MELODIE ALS"
e2e_keys -l "neu"
e2e_keys Enter
e2e_wait_for "Nur zur Kontrolle!"
e2e_expect_row 21 '"L:\neu.lid"'
e2e_keys Space
e2e_wait_for "geht nicht zu speichern! (Vielleicht SCHREIBGESCHÜTZT!)"
e2e_keys Space
e2e_wait_for "zu speichernden File-Namen eintippen"
e2e_keys Escape
e2e_wait_for "Es ist das File: $first_song geladen."
e2e_keys Escape
e2e_wait_for "EXIT=0"
after=$(cd "$library" && find . -type f -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the song library changed"

e2e_cleanup
E2E_SOCKET="$E2E_SOCKET-none"  # a server of its own: the first one may still be going away
start "TUERGONG_DRIVE_L=none"
! e2e_screen | grep -q "Liedersammlung" || fail "the hint names a library drive that is off"
e2e_keys l
e2e_wait_for "Nicht bereit"
e2e_expect_row 1 "  C:\\"
e2e_keys Escape Escape
e2e_wait_for "EXIT=0"
e2e_finish
