#!/usr/bin/env bash
# What tuergong-lid writes over, and how it fails on paths: only a regular file (or its
# user's own link to its user's own file) is replaced with --force; a device, FIFO,
# socket, directory or dangling link, and a link of or to another user, is refused with
# status 1 and left as it was. Path errors (a loop of links, a name too long, a folder
# that may not be searched, a bad TMPDIR) end with a German message and status 1, never
# an abort. A signal or the file-size limit leaves no hidden file behind.
# Every device node is made here, in the test's own folder.
# Usage: output_targets.sh TUERGONG-LID
set -u
lid=$1
tmp=$(mktemp -d)
chmod 755 "$tmp"  # another user reads the input and runs the program from here
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
cd "$tmp" || exit 1
other=65534  # nobody
as_root=0
[ "$(id -u)" = 0 ] && as_root=1
as_other() { setpriv --reuid=$other --regid=$other --clear-groups "$@"; }

printf 'Tempo 0\nFis 1/4\nC 1/2\n' >a.txt
"$lid" convert a.txt a.lid || exit 1
# What stands at a name, links not followed: its type and, for a file, its content.
state() { if [ -L "$1" ]; then echo "link $(readlink "$1")"; else stat -c '%F' "$1"; fi; }

# Runs a conversion to $1 (more arguments follow); the status must be $2, the message on
# stderr must hold $3.
expect() {
  local out=$1 want=$2 words=$3 rc=0
  shift 3
  "$lid" convert a.txt "$out" --nach lid --force "$@" >out.log 2>err.log || rc=$?
  [ "$rc" = "$want" ] || fail "convert to $out ended with $rc, not $want: $(cat err.log)"
  [ -z "$words" ] || grep -qF -- "$words" err.log ||
    fail "convert to $out: stderr lacks '$words': $(cat err.log)"
  if grep -q 'terminate\|what()' err.log; then fail "convert to $out aborted: $(cat err.log)"; fi
}

# Targets that are never replaced: each stays what it was.
mkfifo fifo
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => "socket")' ||
  fail "no socket made"
mkdir folder
ln -s nowhere dangling
made_device=0
if mknod null-copy c 1 3 2>/dev/null; then
  made_device=1
  ln -s null-copy link-to-device
else
  echo "note: mknod is not allowed here; the device cases are left out"
fi
refused=(fifo socket folder dangling)
[ $made_device = 1 ] && refused+=(null-copy link-to-device)
for target in "${refused[@]}"; do
  before=$(state "$target")
  expect "$target" 1 "keine gewöhnliche Datei"
  [ "$(state "$target")" = "$before" ] || fail "$target became $(state "$target")"
done
# Without --force the same message: --force would not help.
"$lid" convert a.txt fifo --nach lid 2>err.log && fail "fifo without --force was written"
grep -qF "keine gewöhnliche Datei" err.log || fail "fifo without --force: $(cat err.log)"
# Standard output is the way to a device: "-".
[ "$("$lid" convert a.txt - --nach lid | od -An -tx1 | tr -d ' \n')" = \
  "$(od -An -tx1 a.lid | tr -d ' \n')" ] || fail "- did not write the melody to standard output"

# Links: the user's own link to the user's own file is followed, the link stays.
echo alt >own.lid
ln -s own.lid own-link
expect own-link 0 ""
[ -L own-link ] && cmp -s own.lid a.lid || fail "own link: $(state own-link), own.lid $(od -c own.lid | head -1)"
if [ $as_root = 1 ]; then
  # A link of this user to another user's file, and another user's link (planted in a
  # shared folder) to this user's file: neither is written through, by root neither.
  echo alt >foreign.lid && chown $other:$other foreign.lid
  ln -s foreign.lid link-to-foreign
  expect link-to-foreign 1 "anderen Benutzer"
  grep -qx alt foreign.lid || fail "another user's file was replaced through a link"
  mkdir -m 1777 shared
  echo alt >mine.lid
  as_other ln -s "$tmp/mine.lid" shared/planted
  expect shared/planted 1 "anderen Benutzer"
  grep -qx alt mine.lid && [ -L shared/planted ] || fail "a planted link was written through"
  # This user's link to another user's link to this user's file: the other user chooses
  # where it leads.
  as_other ln -s "$tmp/mine.lid" shared/hop
  ln -s shared/hop via-hop
  expect via-hop 1 "anderen Benutzer"
  grep -qx alt mine.lid || fail "a link through another user's link was written through"
else
  echo "note: not root; the links of another user are left out"
fi

# Path errors: a German message and status 1.
ln -s loop-b loop-a && ln -s loop-a loop-b
expect loop-a 1 "Kreis"
expect loop-a/x.lid 1 "Kreis"
"$lid" convert loop-a x.lid --von txt >/dev/null 2>err.log
[ $? = 1 ] && grep -qF "Kreis" err.log || fail "input through a loop: $(cat err.log)"
long=$(printf 'n%.0s' {1..300})
expect "$long.lid" 1 "zu lang"
"$lid" info "$long.lid" >/dev/null 2>err.log
[ $? = 1 ] && grep -qF "zu lang" err.log || fail "input of a name too long: $(cat err.log)"
expect no-such-folder/x.lid 1 "gibt es nicht"
expect a.txt/x.lid 1 "kein Ordner"
if [ $as_root = 1 ]; then
  mkdir -m 700 locked
  rc=0
  as_other "$lid" convert a.txt locked/x.lid --nach lid >/dev/null 2>err.log || rc=$?
  [ $rc = 1 ] && grep -qF "keine Berechtigung" err.log || fail "a locked folder: $rc, $(cat err.log)"
fi
# A bad TMPDIR where lilypond needs a folder of its own (a stand-in lilypond on PATH).
mkdir bin && printf '#!/bin/sh\nexit 0\n' >bin/lilypond && chmod +x bin/lilypond
for bad in "$tmp/a.txt" "$tmp/no-such-folder" "$tmp/loop-a"; do
  rc=0
  TMPDIR=$bad PATH="$tmp/bin:$PATH" "$lid" convert a.txt noten.pdf >/dev/null 2>err.log || rc=$?
  [ $rc = 1 ] && grep -qF "TMPDIR" err.log || fail "TMPDIR=$bad: $rc, $(cat err.log)"
done

# A conversion ended by a signal, or beyond ulimit -f, leaves no hidden file: a WAV file
# of three quarters of an hour (about 260 MB) at the slowest tempo.
{
  echo "Tempo -34"
  for _ in $(seq 225); do echo "C 1_V"; done
} >long.txt
mkdir out
for sig in TERM INT HUP; do
  # A background job of a script starts with SIGINT ignored: given back its default.
  perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$lid" convert long.txt out/lang.wav --force &
  pid=$!
  for _ in $(seq 500); do
    compgen -G 'out/.lang.wav.*' >/dev/null && break
    sleep 0.01
  done
  compgen -G 'out/.lang.wav.*' >/dev/null || fail "SIG$sig: no hidden file seen while writing"
  kill -s "$sig" $pid
  wait $pid 2>/dev/null
  rc=$?
  [ $rc -gt 128 ] || fail "SIG$sig: the conversion ended with $rc (was it done already?)"
  left=$(ls -A out)
  [ -z "$left" ] || fail "SIG$sig left: $left"
done
rc=0
(ulimit -f 2048 && "$lid" convert long.txt out/lang.wav 2>err.log) || rc=$?
[ $rc = 1 ] && grep -qF "ulimit -f" err.log || fail "ulimit -f: $rc, $(cat err.log)"
left=$(ls -A out)
[ -z "$left" ] || fail "ulimit -f left: $left"
exit $failed
