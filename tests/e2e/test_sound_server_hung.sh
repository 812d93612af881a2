#!/usr/bin/env bash
# Journey: a sound server that hung never holds up the editor. First a socket that takes
# connections and never answers (the search for the device gives up after its bound), then
# a real private PulseAudio stopped with SIGSTOP after a first tone: the keys act at once,
# a tone asked for meanwhile is dropped, and ESC ends the program at once.
# shellcheck disable=SC2034  # E2E_FAILED is read by e2e_finish (lib.sh)
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
helpers=${TUERGONG_BUILD_DIR:-$(dirname "$bin")}/tests/helpers
source "$(dirname "$0")/../support/private_pulse.sh"

run=$(mktemp -d)
silent_pid="" server_pid=""
stop_all() {
  [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill -CONT "$server_pid" 2>/dev/null
  e2e_cleanup
  [ -n "$server_pid" ] && private_pulse_stop "$run/real"
  rm -rf "$run"
}
trap stop_all EXIT

now_ms() { date +%s%3N; }
# ESC, then the exit within a second (the program itself takes a few milliseconds; the
# escape delay and tmux add their share).
leave_at_once() {
  local t0
  t0=$(now_ms)
  e2e_keys Escape
  e2e_wait_for "EXIT=0" || return
  local took=$(($(now_ms) - t0))
  [ "$took" -lt 1000 ] || fail "ESC took $took ms to end the program ($1)"
}

starts=0
# The editor with the sound setting unset: the sound server's runtime folder, and the
# bound (ms) the program gives a sound server to answer (TUERGONG_SOUND_ANSWER_MS).
start_editor() {
  e2e_cleanup
  starts=$((starts + 1))
  E2E_SOCKET="${E2E_SOCKET%-run*}-run$starts"  # a tmux server of its own each time
  e2e_start "env -u TUERGONG_SOUND XDG_RUNTIME_DIR=$1 HOME=$1 PULSE_RUNTIME_PATH=$1/pulse TUERGONG_SOUND_ANSWER_MS=$2 TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none $bin 2>$run/err; printf EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
}

# 1. The silent socket: ESC at once on the title screen, while the search waits.
mkdir -p "$run/silent/pulse"
echo "autospawn = no" >"$run/silent/client.conf"
"$helpers/tuergong_silent_server" "$run/silent/pulse/native" 110 >"$run/silent/said" &
silent_pid=$!
e2e_wait_until "the silent server listens" test -S "$run/silent/pulse/native"
export PULSE_CLIENTCONFIG=$run/silent/client.conf
start_editor "$run/silent" 2000  # the usual bound: the search still waits at the title
leave_at_once "title screen, silent server"

# The editor with the silent socket: a refusal beep asked for during the search and after
# it gave up; the keys after it act at once.
# A client that had spoken and closed its connection gave up waiting for an answer.
gave_up_count() { grep -c "closed after [1-9]" "$run/silent/said"; }
closed=$(gave_up_count)
start_editor "$run/silent" 1000
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys x Up
e2e_wait_row 17 "───> G "
# The search gives up once its bound has passed: it closes its connection.
gave_up() { [ "$(gave_up_count)" -gt "$closed" ]; }
e2e_wait_until "the search gives the silent server up" gave_up
e2e_keys x Down
e2e_wait_row 17 "───> Fis "
leave_at_once "editor, silent server"
grep -q "antwortet nicht\|keine Tonausgabe" "$run/err" ||
  fail "no note that the sound output did not answer: $(cat "$run/err")"
kill "$silent_pid"; silent_pid=""
unset PULSE_CLIENTCONFIG

# 2. A real server, stopped after a first tone has played and its stream has closed.
mkdir -p "$run/real"
private_pulse_start "$run/real" || { fail "no private sound server"; e2e_finish; }
server_pid=$(cat "$run/real/pulse/pid")
bound=300
start_editor "$run/real" $bound
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys x
streams() { pactl list short sink-inputs 2>/dev/null; }
e2e_wait_until "the refusal beep's stream opens" test -n "$(streams)"
for _ in $(seq 1 60); do [ -z "$(streams)" ] && break; sleep 0.05; done
[ -z "$(streams)" ] || fail "the stream stays open after the refusal beep"
kill -STOP "$server_pid"
e2e_keys x Up
e2e_wait_row 17 "───> G "
stalled_from=$(now_ms)
e2e_keys F2  # a melody: its tones go to a stream that never starts
e2e_keys x Down
e2e_press_until "───> Fis " Down
# The stream that took no samples for the bound is given up (nothing on the screen or the
# stopped server shows it: the moment is waited for); the next tone opens a new one.
while [ "$(now_ms)" -lt $((stalled_from + bound + 200)) ]; do sleep 0.05; done
e2e_keys x Up
e2e_wait_row 17 "───> G "
leave_at_once "editor, stopped server"
kill -CONT "$server_pid"
e2e_finish
