# shellcheck shell=bash
# Helpers for the end-to-end journeys: the built program in its own tmux server.
# Usage: source lib.sh; e2e_start "<command>"; e2e_keys ...; e2e_wait_for "text"; e2e_screen
set -u
E2E_SOCKET="tg-e2e-$$-${RANDOM}"
E2E_FAILED=0

# The editor's copies of unsaved work go to a folder of the journey's own, never the user's.
E2E_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME=$E2E_STATE_HOME

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_STATE_HOME"
}
trap e2e_cleanup EXIT

# A journey's start: $bin the program under test (its first argument), named in the tmux
# commands as "$bin" whatever its path holds; $tmp a scratch folder removed at the end;
# $ports the settings that leave every serial port off.
e2e_begin() {
  bin=$(realpath "$1")
  export bin
  tmp=$(mktemp -d)
  trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
  # shellcheck disable=SC2034  # the journeys' commands use it
  ports="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
}

# Starts a command in an 80x25 window; the pane stays after the command ends.
e2e_start() {
  e2e_tmux -f /dev/null new-session -d -x 80 -y 25 -s e2e "$1"
  e2e_tmux set-option -t e2e remain-on-exit on >/dev/null
}

# A failed check: said on stderr, and the journey fails at e2e_finish.
fail() { echo "FAIL: $*" >&2; E2E_FAILED=1; }

# A further journey in the same script, on a tmux server of its own.
next_journey() { e2e_cleanup; E2E_SOCKET="$E2E_SOCKET-$1"; }

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

# Waits up to 5 s until the screen contains the text.
e2e_wait_for() {
  for _ in $(seq 1 100); do
    e2e_screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "FAIL: screen never showed: $1" >&2
  e2e_screen >&2
  E2E_FAILED=1
  return 1
}

# Waits up to 5 s until row N (1-based) of the screen contains the text.
e2e_wait_row() {
  for _ in $(seq 1 100); do
    [[ "$(e2e_screen | sed -n "${1}p")" == *"$2"* ]] && return 0
    sleep 0.05
  done
  echo "FAIL: row $1 never showed: $2" >&2
  e2e_screen >&2
  E2E_FAILED=1
  return 1
}

# Waits up to 5 s until the command succeeds; the description names what is awaited.
e2e_wait_until() {
  local what=$1
  shift
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.05
  done
  echo "FAIL: never happened: $what" >&2
  E2E_FAILED=1
  return 1
}

# Sends the keys, and again every half second, until the screen contains the text: for
# a program that throws away keys typed while it was busy (as playback does). Up to 5 s.
e2e_press_until() {
  local text=$1
  shift
  for _ in $(seq 1 10); do
    e2e_keys "$@"
    for _ in $(seq 1 10); do
      e2e_screen | grep -qF -- "$text" && return 0
      sleep 0.05
    done
  done
  echo "FAIL: the screen never showed: $text (after pressing $*)" >&2
  e2e_screen >&2
  E2E_FAILED=1
  return 1
}

# Row N (1-based) of the screen must contain the text.
e2e_expect_row() {
  local row
  row=$(e2e_screen | sed -n "${1}p")
  if [[ "$row" != *"$2"* ]]; then
    echo "FAIL: row $1 is '$row', expected it to contain '$2'" >&2
    E2E_FAILED=1
  fi
}

# The file (a journey's stderr) without the two lines on the copy that ESC keeps of unsaved
# lines in the journey's own state folder: whatever else it holds.
e2e_without_copy_lines() {
  grep -v -e "^tuergong: ungespeicherte Melodie in $E2E_STATE_HOME/tuergong/RET[0-9]*\.LID\$" \
    -e "^tuergong: Notkopien liegen im Editor auf Laufwerk R: (F4, dann R)\$" "$1"
}

e2e_finish() {
  if [ "$E2E_FAILED" -ne 0 ]; then echo "1 passed, 1 failed" ; exit 1; fi
  echo "1 passed, 0 failed"
}
