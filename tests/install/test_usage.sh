#!/usr/bin/env bash
# The programs' command lines: --version and --help answer on stdout with status 0 (the
# help fits 80 columns; 1 when it cannot be written), and every argument a program does not take is a usage error:
# status 2, the error in German and the usage line on stderr, nothing on stdout.
# Usage: test_usage.sh VERSION PROGRAM_PATH...
set -u
version=$1
shift
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

# Bad command lines per program, one per line, arguments separated by blanks.
declare -A bad
bad[tuergong]='-x
--hilfe
-h
lied.lid
--help=ja
--help=0
--version=1
-- lied.lid
--help extra
--version --help
--ports --version
--ports=1
--ports lied.lid
-'
bad[tuergong-emu]='
--bogus
--pty --device /dev/null
--device
--pty --slot
--pty --slot 32
--pty --tempo=256
--pty set=2
--pty --busy-us=-1
--pty --tempo'
bad[tuergong-lid]='
--bogus
convert a.lid b.lid --spur
convert a.lid b.lid --spur 0
info a.lid --kanal x
frobnicate
info
convert a.lid
convert a.lid b.txt --nope
convert a.mid b.ly --takt 3/5
convert a.mid b.ly --takt drei
spuren
spuren a.mid --leise=ja
play'

# Numbers beyond their range, per program: refused like the lines above, naming the range
# ("außerhalb von ... bis ...").
declare -A outside
outside[tuergong]=''
outside[tuergong-emu]='--pty --busy-us=9223372036854775807
--pty --delay-us=99999999999999999999
--pty --slot 32
--pty overlong=4097
--pty set=4096:1'
outside[tuergong-lid]='convert a.lid b.lid --spur 0
convert a.lid b.lid --spur 99999999999999999999
info a.lid --kanal -1'
# Errors that must say what is wrong, and the usage of the command at fault:
# program, arguments, a text of stderr.
said='tuergong|--help=0|--help nimmt keinen Wert
tuergong-emu|--pty --slot 32|unbekannte oder ungültige Einstellung: switches=32
tuergong-lid|frobnicate|unbekannter Befehl: frobnicate (info, convert, play oder spuren)
tuergong-lid|play|Aufruf: tuergong-lid play [OPTIONEN] DATEI
tuergong-lid|convert a.lid b.txt --nope|Mehr mit „tuergong-lid convert --help“'

for path in "$@"; do
  [ -n "$path" ] || continue  # a program not built comes as ""
  p=$(basename "$path")
  out=$("$path" --version 2>"$tmp/err")
  status=$?
  [ $status -eq 0 ] || fail "$p --version: status $status"
  [ "$out" = "$p $version" ] || fail "$p --version printed '$out'"
  out=$("$path" --help 2>>"$tmp/err")
  status=$?
  [ $status -eq 0 ] || fail "$p --help: status $status"
  grep -q "^Aufruf: $p" <<<"$out" || fail "$p --help shows no usage line 'Aufruf: $p ...'"
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$out")
  [ "$width" -le 80 ] || fail "$p --help is $width columns wide, more than a terminal's 80"
  [ -s "$tmp/err" ] && fail "$p --version/--help wrote to stderr: $(cat "$tmp/err")"
  # Help and version that cannot be written (standard output closed) are a failure, said.
  for option in --help --version; do
    "$path" "$option" >&- 2>"$tmp/err"
    status=$?
    [ $status -eq 1 ] || fail "$p $option with standard output closed: status $status, expected 1"
    grep -q "^$p: die Ausgabe ließ sich nicht ganz schreiben" "$tmp/err" ||
      fail "$p $option with standard output closed says: $(cat "$tmp/err")"
  done
  # The commands' own help: fits 80 columns, without CLI11's English type and range words
  # ("N:INT in [1 - 16]") or a name said twice ("DATEI DATEI").
  [ "$p" = tuergong-lid ] && for command in info convert play; do
    out=$("$path" $command --help 2>&1)
    width=$(LC_ALL=C.UTF-8 wc -L <<<"$out")
    [ "$width" -le 80 ] || fail "$p $command --help is $width columns wide"
    { grep -nE ':(INT|TEXT)| in \[|REQUIRED' <<<"$out" || grep -nE '\b([A-Z]+) \1\b' <<<"$out"; } &&
      fail "$p $command --help shows CLI11's words (above)"
  done

  [ -n "${bad[$p]+x}" ] || { fail "no table of bad arguments for $p"; continue; }
  while IFS= read -r line; do
    # shellcheck disable=SC2086  # the blanks separate the arguments
    timeout 5 "$path" $line </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ $status -eq 2 ] || fail "$p $line: status $status, expected 2"
    grep -q "^Aufruf: $p" "$tmp/err" || fail "$p $line: no usage line on stderr: $(cat "$tmp/err")"
    [ -s "$tmp/out" ] && fail "$p $line: wrote to stdout: $(cat "$tmp/out")"
    grep -qiE 'required|expected|missing|could not|excludes|not in range|was given|disallowed' "$tmp/err" &&
      fail "$p $line: the error is not in German: $(head -n 1 "$tmp/err")"
  done <<<"${bad[$p]}"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    # shellcheck disable=SC2086  # the blanks separate the arguments
    timeout 5 "$path" $line </dev/null >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ $status -eq 2 ] || fail "$p $line: status $status, expected 2"
    grep -q "außerhalb von .* bis " "$tmp/err" ||
      fail "$p $line: the range is not named: $(head -n 1 "$tmp/err")"
  done <<<"${outside[$p]-}"
  while IFS='|' read -r program line text; do
    [ "$program" = "$p" ] || continue
    # shellcheck disable=SC2086  # the blanks separate the arguments
    timeout 5 "$path" $line </dev/null >/dev/null 2>"$tmp/err"
    grep -qF -- "$text" "$tmp/err" || fail "$p $line: stderr does not say '$text': $(cat "$tmp/err")"
  done <<<"$said"
done
exit $failed
