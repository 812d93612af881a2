#!/usr/bin/env bash
# Transfer to and from the door gong: the editor in tmux with COM1 on a pseudo-terminal
# served by tuergong-emu. F5 F1 stores and checks the melody; F5 F2 reads it back into
# the editor after the editor's melody was changed.
set -euo pipefail
bin=$1
emu="$(dirname "$1")/tuergong-emu"
sock=tuergong-e2e-gong-$$
tmp=$(mktemp -d)
emu_pid=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

"$emu" --pty >"$tmp/emu.out" 2>&1 &
emu_pid=$!
for _ in $(seq 50); do [ -s "$tmp/emu.out" ] && break; sleep 0.1; done
pty=$(head -n1 "$tmp/emu.out")
case "$pty" in /dev/*) ;; *) echo "tuergong-emu printed no pty path: $pty" >&2; exit 1 ;; esac

tmux -L "$sock" new-session -d -x 80 -y 25 "TUERGONG_COM1=$pty TUERGONG_SOUND=none exec $bin"
screen() { tmux -L "$sock" capture-pane -p; }
keys() { tmux -L "$sock" send-keys "$@"; }
wait_for() {
  for _ in $(seq 100); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "FAIL: the screen never showed: $1" >&2
  screen >&2
  echo "--- tuergong-emu:" >&2
  cat "$tmp/emu.out" >&2
  exit 1
}

sleep 0.3
keys Space
wait_for "Ges.-Zeilenanzahl: 1"

keys F5
wait_for "HIER STEHT DIE AKTUELLE INFO"
wait_for "COM-Port-Nummer: 1 ist eingestellt."
keys F1
wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!"
wait_for " fertig"
grep -q "gespeichert in Platz 0: Tempo 16, 1 Zeile" "$tmp/emu.out" || { cat "$tmp/emu.out" >&2; exit 1; }
grep -q "AA 55 03 10 13 05 FF 1F" "$tmp/emu.out" || { cat "$tmp/emu.out" >&2; exit 1; }
keys Escape
wait_for "Ges.-Zeilenanzahl: 1"

# Two more lines in the editor, then the gong's one-line melody replaces them.
keys Enter Up Enter
wait_for "Ges.-Zeilenanzahl: 3"
keys F5
wait_for "HIER STEHT DIE AKTUELLE INFO"
keys F2
wait_for "Es ist die Melodie vom Gong jetzt im Programm"
keys Escape
wait_for "Es ist das File: aus dem Gong geladen."
wait_for "Ges.-Zeilenanzahl: 1"
wait_for "Fis     1/4"
grep -q "AA 55 03 C0" "$tmp/emu.out" || { cat "$tmp/emu.out" >&2; exit 1; }

# A second editor on the same port, while the first still has it, is told so.
tmux -L "$sock" new-window -d -t :1 "TUERGONG_COM1=$pty TUERGONG_SOUND=none exec $bin"
second() { tmux -L "$sock" capture-pane -p -t :1; }
for _ in $(seq 50); do second | grep -q "Leertaste" && break; sleep 0.1; done
tmux -L "$sock" send-keys -t :1 Space
for _ in $(seq 50); do second | grep -q "Ges.-Zeilenanzahl" && break; sleep 0.1; done
tmux -L "$sock" send-keys -t :1 F5
for _ in $(seq 50); do second | grep -q "HIER STEHT DIE AKTUELLE INFO" && break; sleep 0.1; done
tmux -L "$sock" send-keys -t :1 F1
for _ in $(seq 50); do second | grep -q "Belegt" && break; sleep 0.1; done
second | grep -q "Status: FF jetzt!" || { echo "FAIL: no init error screen" >&2; second >&2; exit 1; }
second | grep -q "Belegt: erst das andere Programm am Port beenden" ||
  { echo "FAIL: the second editor was not told the port is in use" >&2; second >&2; exit 1; }

keys Escape
echo "ok"
