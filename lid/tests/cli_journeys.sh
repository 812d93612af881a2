#!/usr/bin/env bash
# tuergong-lid as a user meets it: version and help, exit statuses, conversions through
# files and through standard input and output, refused input with its position, an output
# that is only replaced with --force, sheet music with and without lilypond, the info
# table, and play with its status line, stopped with Ctrl+C in a terminal.
# The messages quote with „…“, as German text does.
# shellcheck disable=SC1111
source "$(dirname "$0")/../../tests/e2e/lib.sh"
lid=$1
export lid  # the command in tmux names it as "$lid", whatever its path holds
data=$(cd "$(dirname "$0")/data" && pwd)
tmp=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$tmp"' EXIT
# shellcheck disable=SC2034  # read by e2e_finish in lib.sh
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

# MIDI from elsewhere: its voices listed, the tune taken and the choice said; warnings of
# one kind in one line, their places with --ausführlich, nothing but errors with -q.
expect_status 0 "$lid" spuren "$data/melodie_benannt.mid" "$data/klavier.mid"
grep -q "^melodie_benannt.mid:$\|/melodie_benannt.mid:$" out || fail "spuren names no file: $(cat out)"
grep -q "^ *2 *1 *Melody: *Flute *13 *G_t bis C_h *100 % *← gelesen$" out || fail "spuren row: $(cat out)"
grep -q "Ohne --spur und --kanal gelesen: Spur 2, Kanal 1, denn sie liegt am höchsten" out ||
  fail "spuren says not why: $(cat out)"
expect_status 0 "$lid" convert "$data/zweiunddreissigstel.mid" z.txt
expect_err "Hinweis: Tempo: Geschwindigkeit 5 (11 ms je Einheit), samt der Lücke vor jeder Zeile: Quelle 3,0 s, im Gong 3,0 s"
expect_err "Warnung: 8 Längen gerundet, größte Abweichung eine Zweiunddreißigstel"
grep -q "Takt 1, eine Zweiunddreißigstel nach Schlag 1" err && fail "the places show without --ausführlich: $(cat err)"
expect_status 0 "$lid" convert --ausführlich -f "$data/zweiunddreissigstel.mid" z.txt
expect_err "zweiunddreissigstel.mid: Warnung: Takt 1, eine Zweiunddreißigstel nach Schlag 1: eine Zweiunddreißigstel, als 1/16 geschrieben"
expect_status 0 "$lid" convert -q -f "$data/zweiunddreissigstel.mid" z.txt
[ ! -s err ] || fail "-q said: $(cat err)"
expect_status 1 "$lid" convert --leise --spur 7 "$data/zwei_stimmen.mid" x.txt
expect_err "keine Note in Spur 7; Noten haben Spur 2 „Zwei Stimmen“, Kanal 1, Spur 3, Kanal 2"
# Several files: each file's warnings beside its name.
expect_status 0 "$lid" info "$data/klavier.mid" "$data/karaoke.kar"
grep -q "klavier.mid: Warnung: Spur 3, Kanal 2 (32 Noten) nicht übernommen" err || fail "info: $(cat err)"
grep -q "karaoke.kar: Hinweis: Tempo" err || fail "info: $(cat err)"
[ "$(grep -c "mid  *13  *0:10,9" out)" = 1 ] || fail "info rows: $(cat out)"

# ABC through abc2midi: the first tune, or one by its title or number; its voices.
printf 'X:1\nT:Erstes\nK:C\nCDEF|\n\nX:7\nT:Zweites Stück\nL:1/8\nK:G\n"G"GABc d4|\n' >zwei.abc
if command -v abc2midi >/dev/null; then
  expect_status 0 "$lid" convert "$data/dreiachtel.abc" d.txt
  [ "$(tr '\n' ' ' <d.txt)" = "Tempo 1 G 1/8 A 1/8 H 1/8 D_h 1/4 H 1/8 C_h 1/8 H 1/8 A 1/8 G 1/4_V D 1/8 E 1/8 Fis 1/8 G 1/4_V " ] ||
    fail "dreiachtel.abc: $(cat d.txt)"
  expect_status 0 "$lid" convert zwei.abc a1.txt
  expect_err "die Datei hält 2 Stücke; gelesen X:1 „Erstes“ (--name wählt ein anderes)"
  [ "$(tr '\n' ' ' <a1.txt)" = "Tempo 5 C 1/8 D 1/8 E 1/8 F 1/8 " ] || fail "zwei.abc: $(cat a1.txt)"
  for name in 7 "zweites stück" Zweites; do
    expect_status 0 "$lid" convert --name "$name" -f zwei.abc a2.txt
    # The guitar chord G is not played: one voice, no chord warning.
    [ "$(head -2 a2.txt | tail -1)" = "G 1/8" ] || fail "--name $name: $(cat a2.txt)"
    grep -q "nicht übernommen" err && fail "--name $name took the chords along: $(cat err)"
  done
  expect_status 1 "$lid" convert --name Drittes zwei.abc a3.txt
  expect_err "kein Stück „Drittes“; die Datei hält X:1 „Erstes“, X:7 „Zweites Stück“"
  expect_status 0 "$lid" spuren "$data/dreiachtel.abc"
  grep -q "Dreiachtel.*← gelesen" out || fail "spuren of ABC: $(cat out)"
  expect_status 0 "$lid" spuren --name 7 zwei.abc
  grep -q "Zweites Stück" out || fail "spuren --name 7: $(cat out)"
else
  echo "SKIP: abc2midi (Debian package abcmidi) is not installed, so ABC is not read" >&2
fi
expect_status 1 env PATH=/nonexistent "$lid" convert zwei.abc a4.txt
expect_err "Debian-Paket „abcmidi“"

# Sheet music: the time signature of the MIDI file, or --takt; lilypond takes the text as
# it stands (no warning about its version).
expect_status 0 "$lid" convert "$data/dreiachtel.mid" d.ly
grep -q '\\time 3/8' d.ly || fail "d.ly lacks 3/8: $(cat d.ly)"
grep -q '\\key g \\major' d.ly || fail "d.ly lacks its key: $(cat d.ly)"
expect_status 0 "$lid" convert --takt 3/4 "$data/dreiachtel.mid" d34.ly
grep -q '\\time 3/4' d34.ly || fail "--takt 3/4: $(cat d34.ly)"
expect_status 2 "$lid" convert --takt 3/5 "$data/dreiachtel.mid" d35.ly
expect_err "Taktart wie 3/4 oder 6/8 erwartet"
expect_status 0 "$lid" convert --tonart e-Moll "$data/dreiachtel.mid" de.ly
grep -q '\\key e \\minor' de.ly || fail "--tonart e-Moll: $(cat de.ly)"
expect_status 2 "$lid" convert --tonart H-Lydisch "$data/dreiachtel.mid" dh.ly
expect_err "Tonart wie G-Dur, fis-Moll oder Es erwartet, nicht „H-Lydisch“"
# An ABC tune's upbeat and its key in D minor, with the raised leading tone.
printf 'X:1\nT:Auftakt\nM:3/4\nL:1/4\nK:Dm\nA | d2 ^c | d3 |]\n' >auftakt.abc
expect_status 0 "$lid" convert auftakt.abc auftakt.ly
grep -q '\\partial 4' auftakt.ly || fail "auftakt.ly lacks its upbeat: $(cat auftakt.ly)"
grep -q '\\key d \\minor' auftakt.ly || fail "auftakt.ly lacks D minor: $(cat auftakt.ly)"
grep -q " cis''" auftakt.ly || fail "auftakt.ly spells the leading tone otherwise: $(cat auftakt.ly)"
if command -v lilypond >/dev/null; then
  for ly in d.ly auftakt.ly; do
    lilypond --loglevel=WARNING -o "${ly%.ly}" "$ly" >"$tmp/out" 2>"$tmp/err" ||
      fail "lilypond refused $ly: $(cat "$tmp/err")"
    [ ! -s "$tmp/err" ] || fail "lilypond warns about $ly: $(cat "$tmp/err")"
  done
fi

# RTTTL: one of several ringtones by name.
printf 'Eins:d=4,o=5,b=100:c,d\r\nZwei:d=8,o=5,b=100:8Db,#f\r\n' >zwei.rtttl
expect_status 0 "$lid" convert --name zwei zwei.rtttl r.txt
[ "$(tr '\n' ' ' <r.txt)" = "Tempo 3 Cis_h 1/8 Fis_h 1/8 " ] || fail "zwei.rtttl: $(cat r.txt)"
expect_err "Be gelesen"
expect_err "Kreuz vor dem Buchstaben"
expect_err "Großbuchstaben"
expect_err "CR LF"

# play: the status line on a pipe, one line per melody line, and the sound in a WAV file.
printf 'Tempo 15\nFis 1/16\nPause 1/16\nC_h 1/16\n' >short.txt
expect_status 0 env TUERGONG_SOUND=wav:play.wav "$lid" play short.txt
[ "$(cat out)" = "$(printf '1/3  Fis 1/16\n2/3  Pause 1/16\n3/3  C_h 1/16')" ] || fail "play: $(cat out)"
[ -s play.wav ] || fail "play.wav is empty"
# A sound output that cannot be opened is named by this program, in German.
expect_status 0 env TUERGONG_SOUND=wav:no-such-dir/play.wav "$lid" play short.txt
expect_err "tuergong-lid: ohne Ton, TUERGONG_SOUND=wav:no-such-dir/play.wav geht nicht: no-such-dir/play.wav: gibt es nicht (oder ein Ordner davor fehlt)"
# Without any sound output, play says so, as the editor does.
if ! ls /dev/input/by-path/*spkr* >/dev/null 2>&1 && ! grep -qs "PC Speaker" /sys/class/input/*/device/name; then
  expect_status 0 env -u TUERGONG_SOUND SDL_AUDIODRIVER=no-such-driver "$lid" play short.txt
  expect_err "keine Tonausgabe gefunden"
fi

# play in a terminal: the status line follows, Ctrl+C stops it, the terminal is as it was.
printf 'Tempo -34\nC 1\nD 1\n' >long.txt
e2e_start "stty -g >before; TUERGONG_SOUND=none \"\$lid\" play long.txt; echo EXIT=\$?; stty -g >after; sleep 60"
e2e_wait_for "1/2  C 1"
e2e_keys C-c
e2e_wait_for "EXIT=130"
e2e_expect_row 2 "abgebrochen"
e2e_wait_until "the terminal's modes after play are written" test -s after
cmp -s before after || fail "the terminal modes changed: $(cat before) / $(cat after)"

e2e_finish
