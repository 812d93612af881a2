#!/usr/bin/env bash
# The audio output against a real sound server: a private PulseAudio daemon with a null
# sink, its monitor recorded with parec while the editor plays a melody. Every tone and
# gap must follow the playback formula (lengths and offsets within 2 ms, frequencies within
# 0.5 Hz), and the stream must be gone again while the editor waits for a key. The program
# speaks to the server itself, not through SDL2.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
wavinfo=${TUERGONG_BUILD_DIR:-$(dirname "$bin")}/tests/helpers/tuergong_wavinfo
source "$(dirname "$0")/../support/private_pulse.sh"

run=$(mktemp -d)
rec_pid=""
stop_all() {
  [ -n "$rec_pid" ] && kill "$rec_pid" 2>/dev/null
  e2e_cleanup
  private_pulse_stop "$run"
  rm -rf "$run"
}
trap stop_all EXIT

private_pulse_start "$run" || { fail "no private sound server"; exit 1; }
private_pulse_record "$run" "$run/rec.raw" &
rec_pid=$!

# Fis 1/4, G 1/4, a pause 1/4, E 1/4_V at the reset tempo (gap 48 ms).
e2e_start "TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none TUERGONG_SOUND=audio SDL_AUDIODRIVER=pulseaudio $bin 2>$run/err; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Enter Up Enter p Enter Down Down v
e2e_wait_for "Ges.-Zeilenanzahl: 4"
e2e_wait_for "E       1/4 _V"
sleep 0.3
e2e_keys F2
# The server is spoken to directly (the stream the program names), not through SDL2.
inputs=""
for _ in $(seq 1 40); do inputs=$(pactl list sink-inputs); [ -n "$inputs" ] && break; sleep 0.05; done
grep -q 'media.name = "Melodie"' <<<"$inputs" ||
  fail "the melody does not play through the PulseAudio output: $inputs"
sleep 3.4   # 4 x 48 + 640 + 640 + 640 + 960 ms
# Waiting for a key again: the stream is closed, nothing wakes the server.
for _ in $(seq 1 40); do [ -z "$(pactl list short sink-inputs)" ] && break; sleep 0.05; done
[ -z "$(pactl list short sink-inputs)" ] || fail "the audio stream stays open while the editor waits"
e2e_keys Escape
e2e_wait_for "EXIT=0"
kill "$rec_pid"; wait "$rec_pid" 2>/dev/null; rec_pid=""
[ -n "$(e2e_without_copy_lines "$run/err")" ] && fail "stderr: $(cat "$run/err")"

info=$("$wavinfo" --raw "$run/rec.raw")
echo "$info" | awk '
  /^tone/ { n++; s[n] = $2; e[n] = $3; hz[n] = $4; all = all " [" $0 "]" }
  END {
    want_hz[1] = 369; want_hz[2] = 391; want_hz[3] = 329
    want_len[1] = 640; want_len[2] = 640; want_len[3] = 960
    want_off[2] = 688; want_off[3] = 2064
    if (n != 3) { printf "FAIL: %d tones recorded, expected 3:%s\n", n, all; exit 1 }
    bad = 0
    for (i = 1; i <= 3; i++) {
      if (hz[i] - want_hz[i] > 0.5 || want_hz[i] - hz[i] > 0.5) { printf "FAIL: tone %d at %.2f Hz\n", i, hz[i]; bad = 1 }
      d = e[i] - s[i] - want_len[i]
      if (d > 2 || d < -2) { printf "FAIL: tone %d lasts %.1f ms, expected %d\n", i, e[i] - s[i], want_len[i]; bad = 1 }
      if (i > 1) { d = s[i] - s[1] - want_off[i]
        if (d > 2 || d < -2) { printf "FAIL: tone %d starts %.1f ms after the first, expected %d\n", i, s[i] - s[1], want_off[i]; bad = 1 } }
    }
    # The sink records only while a stream plays: the recording starts with the stream
    # that the first tone opened.
    printf "first tone: %.1f ms into the stream opened for it\n", s[1]
    exit bad
  }' >&2 || E2E_FAILED=1
e2e_finish
