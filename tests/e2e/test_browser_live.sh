#!/usr/bin/env bash
# Journey: the program is started deep in a tree (a path over 60 characters); while it
# runs, another program renames a directory above it. F4 then lists the nearest parent
# that is still there, the user walks into the renamed directory, and F3 saves there.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
disk=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$disk"' EXIT
deep="LIEDER/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF"  # C:\ and this: 63 characters
mkdir -p "$disk/$deep"

e2e_start "cd '$disk/$deep' && TUERGONG_DRIVE_C='$disk' TUERGONG_SOUND=none TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"

mv "$disk/LIEDER" "$disk/ALT"
e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_expect_row 1 "  C:\\"
e2e_expect_row 3 "║ ALT          ║"
if e2e_screen | grep -qF "zu lang"; then echo "FAIL: path-too-long screen" >&2; E2E_FAILED=1; fi

e2e_keys Enter
e2e_wait_for "C:\\ALT\\."
e2e_expect_row 1 "  C:\\ALT"
e2e_expect_row 5 "║ AAAAAAAA     ║"
e2e_keys Escape
e2e_wait_for "Probieren Sie die Note Fis"

# The save goes where the browse ended.
e2e_keys F3
e2e_wait_for "ABSPEICHERN"
e2e_keys n e u Enter
e2e_wait_for "\"C:\\ALT\\neu.lid\""
e2e_keys Space
e2e_wait_for "Es ist das File: neu.lid geladen."
[ -f "$disk/ALT/neu.lid" ] || { echo "FAIL: ALT/neu.lid not saved" >&2; E2E_FAILED=1; }

e2e_keys Escape
e2e_wait_for "EXIT=0"
e2e_finish
