#!/usr/bin/env bash
# CPU use of the editor during a real-time store and check of the longest melody (225
# lines) over a pseudo-terminal with tuergong-emu. The line limit (ten bit times at 300
# baud per byte) comes from the bytes the emulator reports it received and sent.
# Goals: the check ends with "ALLES OK" using under 5 % of one core, within 1.05 x the
# line limit (the program's 200 ms wait and the gong's pauses take 1.5 %, the screen is
# looked at every 0.1 s).
# Exits 1 when one is missed. Run by hand after a build:
#   bench/measure_gong_cpu.sh [build-dir]
set -euo pipefail
build=${1:-build}
bin=$build/tuergong
emu=$build/tuergong-emu
sock=tuergong-gongcpu-$$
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

tmux -L "$sock" new-session -d -x 80 -y 25 "TUERGONG_COM1=$pty TUERGONG_SOUND=none exec $bin"
screen() { tmux -L "$sock" capture-pane -p; }
wait_for() {
  for _ in $(seq "${2:-100}"); do screen | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "timed out waiting for: $1" >&2; screen >&2; exit 1
}
wait_for "(Leertaste / Space)"
tmux -L "$sock" send-keys Space
wait_for "Ges.-Zeilenanzahl"
for _ in $(seq 224); do tmux -L "$sock" send-keys Enter; done
wait_for "Ges.-Zeilenanzahl: 225"

pid=$(tmux -L "$sock" list-panes -F '#{pane_pid}')
[ "$(cat /proc/$pid/comm)" = tuergong ] || { echo "pane runs $(cat /proc/$pid/comm), not the editor" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
tmux -L "$sock" send-keys F5
wait_for "HIER STEHT DIE AKTUELLE INFO"
t0=$(date +%s.%N); c0=$(ticks)
tmux -L "$sock" send-keys F1
# The result, good or bad: both texts begin alike, so each is looked for whole.
ok="ES WURDE VERGLICHEN! ALLES OK"
bad="ES WURDE VERGLICHEN! MINDESTENS EIN FEHLER"
for _ in $(seq 1200); do screen | grep -qF -e "$ok" -e "$bad" && break; sleep 0.1; done
t1=$(date +%s.%N); c1=$(ticks)
screen | grep -F -e "$ok" -e "$bad" || { echo "no result after 120 s" >&2; screen >&2; exit 1; }
for _ in $(seq 50); do grep -q '^gesendet:' "$tmp/emu.out" && break; sleep 0.1; done
bytes=$(awk '/^empfangen: Speicherblock/ { n += $3 } /^gesendet:/ { n += $2 } END { print n + 0 }' \
  "$tmp/emu.out")
awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" -v bytes="$bytes" \
  -v ok="$(screen | grep -cF "$ok")" 'BEGIN {
  wall = t1 - t0; cpu = (c1 - c0) / hz; limit = bytes * 10 / 300; share = 100 * cpu / wall
  printf "exchange %.2f s wall = %.3f x the line limit of %.2f s for %d bytes (goal < 1.05), ", \
    wall, wall / limit, limit, bytes
  printf "editor CPU %.2f s = %.2f %% of one core (goal < 5 %%)\n", cpu, share
  if (!ok || bytes == 0 || wall >= 1.05 * limit || share >= 5) { print "goal MISSED"; exit 1 } }'
