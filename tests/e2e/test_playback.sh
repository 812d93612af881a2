#!/usr/bin/env bash
# Journeys of playback and sound: a refused key and a three-line melody played into a WAV
# file, the note window following and the current line put back; Space stopping on a line;
# a WAV file left complete when the program is ended by a signal during a tone; and the
# note on stderr when there is no sound output at all.
source "$(dirname "$0")/lib.sh"
bin=$1
wavinfo=${TUERGONG_BUILD_DIR:-$(dirname "$bin")}/tests/helpers/tuergong_wavinfo
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
# Each journey in a tmux server of its own: a server just told to stop may still hold its name.
ports="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
# What a WAV file holds so far: it is complete at any moment, and a tone is in it once the
# change after it has been written (the next tone, or silence).
tones_in() { "$wavinfo" "$1" | grep -c '^tone'; }
has_tones() { [ "$(tones_in "$1")" -ge "$2" ]; }
data_bytes() { "$wavinfo" "$1" | awk 'NR == 1 { print $3 }'; }
grown_past() { [ "$(data_bytes "$1")" -gt "$2" ]; }

# 1. x (refused: 800 Hz, 300 ms, also after a while of silence), then lines Fis 1/4, G 1/4,
# E 1/4_V, and F2 from line 3.
e2e_start "$ports TUERGONG_SOUND=wav:$tmp/a.wav $bin 2>$tmp/err1; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys x
sleep 2
e2e_keys x Enter Up Enter Down Down v
e2e_wait_row 17 "───> E       1/4 _V <───┐"
e2e_keys F2
e2e_wait_row 18 "Zeilen-Nr.: 1"          # playing the first line
e2e_expect_row 17 "───> Fis     1/4    <───┐"
e2e_wait_until "the refusal tone and the melody's three tones in a.wav" has_tones "$tmp/a.wav" 4
e2e_wait_row 18 "Zeilen-Nr.: 3"          # back on the line that was current at F2
e2e_expect_row 17 "───> E       1/4 _V <───┐"
e2e_press_until "EXIT=0" Escape            # keys typed during playback are thrown away
[ -n "$(e2e_without_copy_lines "$tmp/err1")" ] && fail "stderr not empty: $(cat "$tmp/err1")"
info=$("$wavinfo" "$tmp/a.wav") || fail "a.wav is not a complete WAV file: $info"
tones=$(echo "$info" | awk '/^tone/ { print $4 }' | tr '\n' ' ')
[ "$tones" = "800 800 369 391 329 " ] || fail "tones in a.wav: '$tones'"
# The lengths in the file: 300 ms twice, then 640, 640, 960 with gaps of 48 ms between them.
lengths=$(echo "$info" | awk '/^tone/ { printf "%.1f ", $3 - $2 }')
[ "$lengths" = "300.0 300.0 640.0 640.0 960.0 " ] || fail "tone lengths in a.wav: '$lengths'"
gaps=$(echo "$info" | awk '/^tone/ { if (n++ > 2) printf "%.0f ", $2 - end; end = $3 }')
[ "$gaps" = "48 48 " ] || fail "gaps in a.wav: '$gaps'"
next_journey 2

# 2. Space during the second of three lines stops there; killed during a tone afterwards,
# the WAV file is still complete.
e2e_start "$ports TUERGONG_SOUND=wav:$tmp/b.wav sh -c 'echo \$\$ > $tmp/pid; exec $bin'; printf DONE; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Enter Enter
e2e_wait_for "Ges.-Zeilenanzahl: 3"
e2e_keys F2
e2e_wait_row 18 "Zeilen-Nr.: 2"          # in the second line (688 to 1376 ms)
e2e_keys Space
e2e_wait_until "the second line's tone in b.wav" has_tones "$tmp/b.wav" 2
# Back in the editor (L takes effect: the tempo value, 0 so far, turns negative), still
# on line 2, and no third tone has sounded by then.
e2e_expect_row 13 "Geschwindigkeitswert ──> 0"
e2e_press_until "Geschwindigkeitswert ──> -" L
e2e_expect_row 18 "Zeilen-Nr.: 2"
count=$(tones_in "$tmp/b.wav")
[ "$count" = 2 ] || fail "Space in line 2: $count tones instead of 2"
before=$(data_bytes "$tmp/b.wav")
e2e_keys F2
# The first line's tone has started once the file has grown (the gap before it is
# written then); the signal comes 200 ms into that tone of at least 680 ms (tempo 17 or
# slower after L).
e2e_wait_until "the first line's tone started" grown_past "$tmp/b.wav" "$before"
sleep 0.2
kill -TERM "$(cat "$tmp/pid")"
e2e_wait_for "DONE"
info=$("$wavinfo" "$tmp/b.wav") || fail "b.wav not complete after SIGTERM: $info"
last=$(echo "$info" | awk '/^tone/ { l = $3 - $2 } END { printf "%.0f", l }')
[ "$last" -ge 150 ] && [ "$last" -lt 640 ] || fail "the tone cut by SIGTERM lasts $last ms"
count=$(tones_in "$tmp/b.wav")
[ "$count" = 3 ] || fail "after SIGTERM: $count tones instead of 3"
next_journey 3

# 3. Killed without warning (SIGKILL) 1.5 s into a whole note: the file is complete and
# holds the tone up to that moment, within 50 ms.
e2e_start "$ports TUERGONG_SOUND=wav:$tmp/c.wav sh -c 'echo \$\$ > $tmp/pid; exec $bin'; printf DONE; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Left Left
e2e_wait_for "Fis     1      "
sleep 0.3
start=$(date +%s%N)
e2e_keys F2
sleep 1.5
kill -KILL "$(cat "$tmp/pid")"
killed=$(date +%s%N)
e2e_wait_for "DONE"
info=$("$wavinfo" "$tmp/c.wav") || fail "c.wav not complete after SIGKILL: $info"
# The tone starts 48 ms after F2 arrived, which is after $start.
held=$(echo "$info" | awk '/^tone/ { printf "%.0f", $3 - $2 }')
elapsed=$(( (killed - start) / 1000000 - 48 ))
[ -n "$held" ] && [ "$held" -le "$elapsed" ] && [ "$held" -ge $((elapsed - 50 - 30)) ] ||
  fail "killed ${elapsed} ms into the tone, the file holds '${held}' ms of it"
next_journey 4

# 4. No sound output at all: the program runs silently, and says so once after the end.
if ! ls /dev/input/by-path/*spkr* >/dev/null 2>&1 && ! grep -qs "PC Speaker" /sys/class/input/*/device/name; then
  e2e_start "env -u TUERGONG_SOUND SDL_AUDIODRIVER=no-such-driver $ports $bin 2>$tmp/err3; printf EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis"
  e2e_keys F2
  e2e_wait_row 18 "Zeilen-Nr.: 1"        # playing, silently
  e2e_press_until "EXIT=0" Escape
  [ "$(wc -l < "$tmp/err3")" = 1 ] &&
    grep -q "keine Tonausgabe gefunden (weder Audiogerät noch PC-Lautsprecher)" "$tmp/err3" ||
    fail "stderr without a sound device: '$(cat "$tmp/err3")'"
fi
e2e_finish
