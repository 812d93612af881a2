#!/usr/bin/env bash
# Journey through the song library: F4, into LIEDER, down to a melody, RETURN loads it, F2
# plays it into a WAV file; the tones in the file are the melody's notes and lengths.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
export bin  # the commands run in tmux name it as "$bin", whatever its path holds
wavinfo=${TUERGONG_BUILD_DIR:-$(dirname "$bin")}/tests/helpers/tuergong_wavinfo
library=$(realpath "$(dirname "$0")/../../LIEDER")
song=schicks.lid
disk=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$disk"' EXIT
cp -r "$library" "$disk/LIEDER"

# What the file holds: r_ges, then per line the note's whole Hz (as the speaker gets it)
# and its length in ms; pauses sound no tone.
hz=(0 130 138 146 155 164 174 184 195 207 220 233 246 261 277 293 311 329 349 369 391 415 440
    466 493 523 554 587 622 659 698 739 783 830 880 932 987)
zeit=(240 160 120 80 60 40 30 20 15 10)
read -r _ zmax r_ges <<<"$(od -An -v -t d2 -N 6 --endian=little "$disk/LIEDER/$song")"
lines=$((zmax + 1))
read -ra no <<<"$(od -An -v -t u1 -j 6 -N $lines "$disk/LIEDER/$song")"
read -ra la <<<"$(od -An -v -t u1 -j $((6 + lines)) -N $lines "$disk/LIEDER/$song")"
want_tones="" want_lengths=""
for ((i = 0; i < lines; i++)); do
  [ "${no[i]}" -eq 0 ] && continue
  want_tones+="${hz[no[i]]} "
  want_lengths+="$((zeit[la[i]] * r_ges)) "
done

e2e_start "cd '$disk' && TUERGONG_DRIVE_C='$disk' TUERGONG_SOUND=wav:$disk/play.wav TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none \"\$bin\"; printf EXIT=\$?; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys F4
e2e_wait_for "Laufwerk"
e2e_expect_row 3 "║ LIEDER       ║"
e2e_keys Enter
e2e_wait_for "C:\\LIEDER\\."

# Down through the listing (in the order the directory delivers it) to the melody.
for _ in $(seq 1 40); do
  e2e_screen | sed -n 22p | grep -qF "C:\\LIEDER\\$song" && break
  before=$(e2e_screen | sed -n 22p)
  e2e_keys Down
  for _ in $(seq 1 100); do [ "$(e2e_screen | sed -n 22p)" != "$before" ] && break; sleep 0.05; done
done
e2e_expect_row 22 "C:\\LIEDER\\$song"
e2e_keys Enter
e2e_wait_for "Es ist das File: $song geladen."
e2e_wait_for "Ges.-Zeilenanzahl: $lines"

# F2: the note window walks to the last line and, after it, back to the first.
e2e_keys F2
e2e_wait_for "Zeilen-Nr.: $lines"
for _ in $(seq 1 200); do e2e_screen | grep -qF "Zeilen-Nr.: 1 " && break; sleep 0.05; done
e2e_expect_row 18 "Zeilen-Nr.: 1 "
e2e_keys Escape
e2e_wait_for "EXIT=0"

info=$("$wavinfo" "$disk/play.wav") || fail "play.wav is not a complete WAV file: $info"
tones=$(echo "$info" | awk '/^tone/ { printf "%s ", $4 }')
lengths=$(echo "$info" | awk '/^tone/ { printf "%.0f ", $3 - $2 }')
[ "$tones" = "$want_tones" ] || fail "tones in play.wav: '$tones', the melody's: '$want_tones'"
[ "$lengths" = "$want_lengths" ] || fail "tone lengths in play.wav: '$lengths', the melody's: '$want_lengths'"
e2e_finish
