#!/usr/bin/env bash
# A new user's first steps, timed on two cores (taskset -c 0,1), from a fresh clone of this
# repository's current commit in a folder whose path holds blanks and an umlaut:
#   start  the first ./run.sh to the editor's title screen (goal: 45 s), then ESC; run.sh
#          returns once the rest is built, and `cmake --install build` then works
#   ci     bash .ci/run, the whole suite (goal: 10 minutes)
# The packages must be installed (as after a first ./test.sh); the machine's load is
# reported beside the figure, as a busy machine makes it longer. Exits 1 on a missed goal.
#   bench/fresh_clone.sh start|ci [CORES] [REVISION]   (CORES: default 0,1; REVISION: HEAD,
#   or an earlier one for comparison)
set -uo pipefail
mode=${1:-start} cores=${2:-0,1} revision=${3:-HEAD}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
socket=fresh-clone-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
clone="$work/Meine Lieder für den Gong/tür gong"
mkdir -p "$(dirname "$clone")"
git clone -q "$src" "$clone" && git -C "$clone" checkout -q "$(git -C "$src" rev-parse "$revision")" || exit 1
now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.1f", a - b }'; }
within() { awk -v t="$1" -v g="$2" 'BEGIN { exit !(t <= g) }'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "clone of $(git -C "$clone" rev-parse --short HEAD) in $clone; load before: $(load) on $(nproc) cores"

case $mode in
  start)
    goal=45
    t0=$(now)
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
      "cd '$clone' && TUERGONG_SOUND=none taskset -c $cores ./run.sh 2>'$work/err'; echo \$? >'$work/status'; sleep 600"
    took=
    while [ ! -e "$work/status" ]; do
      if tmux -L "$socket" capture-pane -p | grep -q "(Leertaste / Space)"; then
        took=$(since "$t0")
        break
      fi
      sleep 0.2
    done
    [ -n "$took" ] || { cat "$work/err"; echo "FAIL: run.sh ended before the title screen"; exit 1; }
    echo "first ./run.sh to the title screen: ${took} s (goal ${goal} s); load now: $(load)"
    tmux -L "$socket" send-keys Escape
    while [ ! -e "$work/status" ]; do sleep 0.2; done
    echo "run.sh returned $(cat "$work/status") $(since "$t0") s after the start"
    failed=0
    [ "$(cat "$work/status")" = 0 ] || { cat "$work/err"; failed=1; }
    if cmake --install "$clone/build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
      echo "cmake --install build after ./run.sh: done"
    else
      cat "$work/install.log"
      echo "FAIL: cmake --install build after ./run.sh"
      failed=1
    fi
    within "$took" "$goal" || { echo "FAIL: ${took} s to the title, goal ${goal} s"; failed=1; }
    exit $failed
    ;;
  ci)
    goal=600
    t0=$(now)
    (cd "$clone" && taskset -c "$cores" bash .ci/run) >"$work/ci.log" 2>&1
    status=$?
    took=$(since "$t0")
    tail -n 15 "$work/ci.log"
    echo "bash .ci/run: status $status after ${took} s (goal ${goal} s); load now: $(load)"
    [ $status -eq 0 ] || { cp "$work/ci.log" "${TMPDIR:-/tmp}/fresh-clone-ci.log"; echo "FAIL: the suite failed (log: ${TMPDIR:-/tmp}/fresh-clone-ci.log)"; exit 1; }
    within "$took" "$goal" || { echo "FAIL: ${took} s, goal ${goal} s"; exit 1; }
    ;;
  *) echo "usage: bench/fresh_clone.sh start|ci [CORES]" >&2; exit 2 ;;
esac
