#!/usr/bin/env bash
# Transfer to and from the door gong: the editor in tmux with COM1 on a pseudo-terminal
# served by tuergong-emu. F5 F1 stores and checks the melody; F5 F2 reads it back into
# the editor after the editor's melody was changed. A second editor finds the port in use
# only while the first is on its transfer screen.
source "$(dirname "$0")/lib.sh"
bin=$1
emu="$(dirname "$1")/tuergong-emu"
tmp=$(mktemp -d)
emu_pid=
cleanup() {
  e2e_cleanup
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
# A failed step ends the journey, with what the emulator saw.
stop() {
  echo "--- tuergong-emu:" >&2
  cat "$tmp/emu.out" >&2
  exit 1
}
emu_printed() {
  grep -q -- "$1" "$tmp/emu.out" || { echo "FAIL: tuergong-emu never printed: $1" >&2; return 1; }
}

"$emu" --pty >"$tmp/emu.out" 2>&1 &
emu_pid=$!
e2e_wait_until "tuergong-emu printed its pty" test -s "$tmp/emu.out" || stop
pty=$(head -n1 "$tmp/emu.out")
case "$pty" in /dev/*) ;; *) echo "FAIL: tuergong-emu printed no pty path: $pty" >&2; stop ;; esac

e2e_start "TUERGONG_COM1=$pty TUERGONG_SOUND=none exec $bin"
e2e_wait_for "(Leertaste / Space)" || stop
e2e_keys Space
e2e_wait_for "Ges.-Zeilenanzahl: 1" || stop

e2e_keys F5
e2e_wait_for "HIER STEHT DIE AKTUELLE INFO" || stop
e2e_wait_for "COM-Port-Nummer: 1 ist eingestellt." || stop
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!" || stop
e2e_wait_for " fertig" || stop
emu_printed "gespeichert in Platz 0: Tempo 16, 1 Zeile" || stop
emu_printed "AA 55 03 10 13 05 FF 1F" || stop
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1" || stop

# Two more lines in the editor, then the gong's one-line melody replaces them.
e2e_keys Enter Up Enter
e2e_wait_for "Ges.-Zeilenanzahl: 3" || stop
e2e_keys F5
e2e_wait_for "HIER STEHT DIE AKTUELLE INFO" || stop
e2e_keys F2
e2e_wait_for "Es ist die Melodie vom Gong jetzt im Programm" || stop
e2e_keys Escape
e2e_wait_for "Es ist das File: aus dem Gong geladen." || stop
e2e_wait_for "Ges.-Zeilenanzahl: 1" || stop
e2e_wait_for "Fis     1/4" || stop
emu_printed "AA 55 03 C0" || stop

# A second editor on the same port is told so while the first is on its transfer screen,
# and gets the port once the first is back in the editor.
e2e_keys F5
e2e_wait_for "HIER STEHT DIE AKTUELLE INFO" || stop
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!" || stop
e2e_tmux new-window -d -t e2e:1 "TUERGONG_COM1=$pty TUERGONG_SOUND=none exec $bin"
second() { e2e_tmux capture-pane -p -t e2e:1; }
second_shows() { second | grep -qF -- "$1"; }
e2e_wait_until "the second editor's title screen" second_shows "Leertaste" || stop
e2e_tmux send-keys -t e2e:1 Space
e2e_wait_until "the second editor's screen" second_shows "Ges.-Zeilenanzahl" || stop
e2e_tmux send-keys -t e2e:1 F5
e2e_wait_until "the second editor's transfer screen" second_shows "HIER STEHT DIE AKTUELLE INFO" ||
  stop
e2e_tmux send-keys -t e2e:1 F1
e2e_wait_until "the second editor's error screen" second_shows "Belegt" || { second >&2; stop; }
second_shows "Status: FF jetzt!" || { echo "FAIL: no init error screen" >&2; second >&2; stop; }
second_shows "Belegt: erst das andere Programm am Port schließen" ||
  { echo "FAIL: the second editor was not told the port is in use" >&2; second >&2; stop; }
e2e_tmux send-keys -t e2e:1 x
e2e_wait_until "the second editor back in its editor" second_shows "Ges.-Zeilenanzahl" || stop

e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1" || stop
e2e_tmux send-keys -t e2e:1 F5
e2e_wait_until "the second editor's transfer screen" second_shows "HIER STEHT DIE AKTUELLE INFO" ||
  stop
e2e_tmux send-keys -t e2e:1 F1
e2e_wait_until "the second editor's exchange" second_shows "ES WURDE VERGLICHEN! ALLES OK!!!!!" ||
  { second >&2; stop; }

e2e_keys Escape
e2e_finish
