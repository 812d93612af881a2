#!/usr/bin/env bash
# tuergong-lid as a user meets it: version and help, exit statuses, conversions through
# files and through standard input and output, refused input with its position, an output
# that is only replaced with --force, sheet music with and without lilypond, the info
# table, and play with its status line, stopped with Ctrl+C in a terminal.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
lid=$1
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; E2E_FAILED=1; }
# Runs the command with its output in $tmp/out and $tmp/err; the status must be $1.
expect_status() {
  local want=$1 rc=0
  shift
  "$@" >"$tmp/out" 2>"$tmp/err" || rc=$?
  [ "$rc" -eq "$want" ] || fail "$* ended with $rc, not $want: $(cat "$tmp/err")"
}
expect_err() { grep -qF -- "$1" "$tmp/err" || fail "stderr lacks '$1': $(cat "$tmp/err")"; }
cd "$tmp" || exit 1

# Version and help.
[ "$("$lid" --version)" = "tuergong-lid 1.0.0" ] || fail "--version: $("$lid" --version)"
expect_status 0 "$lid" --help
for word in Aufruf info convert play --version; do
  grep -qF -- "$word" out || fail "--help lacks $word"
done
expect_status 0 "$lid" convert --help
for word in --force --von --nach --spur --kanal --name; do
  grep -qF -- "$word" out || fail "convert --help lacks $word"
done

# Usage errors: 2.
expect_status 2 "$lid"
expect_err "ein Befehl fehlt"
expect_status 2 "$lid" convert only-one.txt
expect_status 2 "$lid" convert a.txt a.xyz
expect_status 2 "$lid" convert a.wav a.txt
expect_err "wird nur geschrieben"
expect_status 2 "$lid" convert - a.lid
expect_err "--von FORMAT"
expect_status 2 "$lid" convert a.lid -
expect_err "(Standardausgabe): das Format ist an der Endung nicht zu erkennen; --nach FORMAT"
expect_status 2 "$lid" convert --kanal 17 a.mid a.txt

# Conversions: the text form to the editor's file and back, and through a pipe.
printf 'Tempo 6\nZeile 2\nFis 1/4\nC_t 1/8_V\nPause 1/16\n' >a.txt
expect_status 0 "$lid" convert a.txt a.lid
[ "$(od -An -tx1 a.lid | tr -d ' \n')" = "010002000a00130100050609" ] || fail "a.lid: $(od -An -tx1 a.lid)"
expect_status 0 "$lid" convert a.lid b.txt
cmp -s a.txt b.txt || fail "a.lid to text: $(cat b.txt)"
"$lid" convert - - --von txt --nach lid <a.txt | cmp -s - a.lid || fail "the pipe gave other bytes"
for ext in mid rtttl wav ly; do
  expect_status 0 "$lid" convert a.lid "a.$ext"
  [ -s "a.$ext" ] || fail "a.$ext is empty"
  "$lid" convert a.lid - --nach "$ext" | cmp -s - "a.$ext" || fail "a.$ext differs through a pipe"
done
expect_status 0 "$lid" convert a.mid c.lid
cmp -s a.lid c.lid || fail "a.lid to MIDI and back differs"

# Refused input: 1, the position, no output file.
printf 'Tempo 0\nFis 1/3\n' >bad.txt
expect_status 1 "$lid" convert bad.txt out.lid
expect_err "bad.txt:2:5: Fehler: Länge erwartet"
[ ! -e out.lid ] || fail "a refused input left out.lid"
[ ! -s out ] || fail "a refused input wrote to stdout"

# An existing output stays without --force, and is replaced with its permission bits.
printf 'Tempo 0\nC 1\n' >other.txt
cp a.lid keep.lid
chmod 640 keep.lid
expect_status 1 "$lid" convert other.txt keep.lid
expect_err "--force"
cmp -s a.lid keep.lid || fail "keep.lid was changed without --force"
expect_status 0 "$lid" convert --force other.txt keep.lid
cmp -s a.lid keep.lid && fail "--force did not replace keep.lid"
[ "$(stat -c %a keep.lid)" = 640 ] || fail "keep.lid lost its bits: $(stat -c %a keep.lid)"
expect_status 1 "$lid" convert a.lid no-such-dir/x.lid
expect_err "lässt sich nicht schreiben: gibt es nicht (oder ein Ordner davor fehlt)"
expect_status 1 "$lid" convert no-such.lid x.txt
expect_err "no-such.lid: Fehler: lässt sich nicht öffnen: gibt es nicht (oder ein Ordner davor fehlt)"
find . -mindepth 1 -maxdepth 1 -name '.*' | grep -q . && fail "a temporary file was left: $(ls -a)"

# A tempo the editor cannot set is not written.
printf '\0\0\0\0\x00\x01\x13\x05' >slow.lid  # r_ges 256: the editor's reader refuses it
expect_status 1 "$lid" convert slow.lid slow.txt
expect_err "keine Melodiedatei"

# Sheet music: without lilypond the .ly stays and the package is named.
expect_status 1 env PATH=/nonexistent "$lid" convert a.lid noten.pdf
# shellcheck disable=SC1111  # the message's own German quotation marks
expect_err "Debian-Paket „lilypond“"
expect_err "noten.ly"
[ -s noten.ly ] || fail "noten.ly was not kept"
[ ! -e noten.pdf ] || fail "noten.pdf appeared without lilypond"
if command -v lilypond >/dev/null; then
  expect_status 0 "$lid" convert a.lid noten.png
  [ "$(head -c 4 noten.png | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "noten.png is no PNG"
else
  echo "SKIP: lilypond is not installed, so noten.png through it is not tried" >&2
fi

# The info table; a bad file among good ones gives 1 and the good rows.
expect_status 1 "$lid" info a.lid bad.txt a.txt
grep -q "^Datei  *Zeilen  *Dauer  *Geschwindigkeit  *Tonumfang  *passt in den Gong" out ||
  fail "info heading: $(cat out)"
grep -q "^a.lid  *3  *0:00,9  *6  *C_t bis Fis  *ja" out || fail "info row: $(cat out)"
grep -q "^a.txt" out || fail "info lacks a.txt: $(cat out)"

# play: the status line on a pipe, one line per melody line, and the sound in a WAV file.
printf 'Tempo 15\nFis 1/16\nPause 1/16\nC_h 1/16\n' >short.txt
expect_status 0 env TUERGONG_SOUND=wav:play.wav "$lid" play short.txt
[ "$(cat out)" = "$(printf '1/3  Fis 1/16\n2/3  Pause 1/16\n3/3  C_h 1/16')" ] || fail "play: $(cat out)"
[ -s play.wav ] || fail "play.wav is empty"
# A sound output that cannot be opened is named by this program, in German.
expect_status 0 env TUERGONG_SOUND=wav:no-such-dir/play.wav "$lid" play short.txt
expect_err "tuergong-lid: TUERGONG_SOUND=wav:no-such-dir/play.wav geht nicht (no-such-dir/play.wav: gibt es nicht (oder ein Ordner davor fehlt))"
# Without any sound output, play says so, as the editor does.
if ! ls /dev/input/by-path/*spkr* >/dev/null 2>&1 && ! grep -qs "PC Speaker" /sys/class/input/*/device/name; then
  expect_status 0 env -u TUERGONG_SOUND SDL_AUDIODRIVER=no-such-driver "$lid" play short.txt
  expect_err "keine Tonausgabe gefunden"
fi

# play in a terminal: the status line follows, Ctrl+C stops it, the terminal is as it was.
printf 'Tempo -34\nC 1\nD 1\n' >long.txt
e2e_start "stty -g >before; TUERGONG_SOUND=none $lid play long.txt; echo EXIT=\$?; stty -g >after; sleep 60"
e2e_wait_for "1/2  C 1"
e2e_keys C-c
e2e_wait_for "EXIT=130"
e2e_expect_row 2 "abgebrochen"
sleep 0.2
cmp -s before after || fail "the terminal modes changed: $(cat before) / $(cat after)"

e2e_finish
