#!/usr/bin/env bash
# A private PulseAudio daemon for the tests and benchmarks that listen to the audio output:
# its runtime folder in DIR, one null sink "tg" at 48 kHz whose monitor holds what the sink
# plays, and the native protocol; no other module, so nothing suspends the sink, moves a
# stream or reaches a user's own server.
#   source private_pulse.sh; private_pulse_start DIR; ...; private_pulse_stop DIR
# Sourced, start exports XDG_RUNTIME_DIR, HOME and PULSE_RUNTIME_PATH for the commands that
# follow. As a command (for programs that are not shell scripts):
#   private_pulse.sh start DIR | stop DIR | record DIR FILE [LATENCY_MS]
# where record becomes parec, writing the sink's monitor to FILE (s16le mono 48 kHz) until
# it is ended by a signal. Its latency (20 ms unless given) sets how often the server wakes
# up for the recording alone: a benchmark of the server's CPU asks for more.

private_pulse_env() { export XDG_RUNTIME_DIR=$1 HOME=$1 PULSE_RUNTIME_PATH=$1/pulse; }

private_pulse_start() {
  private_pulse_env "$1"
  command -v pulseaudio >/dev/null && command -v parec >/dev/null || {
    echo "pulseaudio and pulseaudio-utils are needed (setup.sh installs them)" >&2
    return 1
  }
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --log-target=file:"$1/pulse.log" \
    -L "module-null-sink sink_name=tg rate=48000" -L module-native-protocol-unix || {
    echo "the sound server did not start: $(tail -3 "$1/pulse.log" 2>/dev/null)" >&2
    return 1
  }
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "the sound server does not answer" >&2
  return 1
}

private_pulse_stop() {
  private_pulse_env "$1"
  pulseaudio --kill 2>/dev/null
  for _ in $(seq 1 50); do
    pulseaudio --check 2>/dev/null || return 0
    sleep 0.05
  done
}

private_pulse_record() {
  private_pulse_env "$1"
  exec parec -d tg.monitor --rate=48000 --channels=1 --format=s16le --latency-msec="${3:-20}" >"$2"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  case "${1:-}" in
    start) private_pulse_start "$2" ;;
    stop) private_pulse_stop "$2" ;;
    record) private_pulse_record "$2" "$3" "${4:-20}" ;;
    *)
      echo "usage: $0 start DIR | stop DIR | record DIR FILE [LATENCY_MS]" >&2
      exit 2
      ;;
  esac
fi
