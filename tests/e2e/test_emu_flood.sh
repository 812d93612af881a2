#!/usr/bin/env bash
# tuergong-emu under a flood: 4 MB of bytes that make no block arrive on its pty. It keeps
# only the latest of them, and its report after Ctrl-C (SIGINT) says how many it dropped
# and shows the rest: its memory and its output stay small.
set -u
bin=$1
emu="$(dirname "$bin")/tuergong-emu"
tmp=$(mktemp -d)
emu_pid=""
trap '[ -n "$emu_pid" ] && kill "$emu_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; echo "1 passed, 1 failed"; exit 1; }

"$emu" --pty >"$tmp/out" 2>&1 &
emu_pid=$!
for _ in $(seq 1 100); do [ -s "$tmp/out" ] && break; sleep 0.05; done
pty=$(head -n1 "$tmp/out")
case "$pty" in /dev/*) ;; *) fail "tuergong-emu printed no pty path: $pty" ;; esac

flood=$((4 * 1024 * 1024))
# Bytes 0x30 to 0x39 and newlines: never the start of a block.
yes 0123456789 | head -c "$flood" >"$tmp/flood"
stty -F "$pty" raw -echo 2>/dev/null
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$emu_pid/status"; }
rss_before=$(rss_kb)
# The bytes the emulator has read from its files (all but a few from the pty).
read_bytes() { awk '/^rchar/ {print $2}' "/proc/$emu_pid/io"; }
read_before=$(read_bytes)
cat "$tmp/flood" >"$pty" || fail "could not write to the pty"
# cat is done once the last bytes are in the pty's buffer: the emulator has read them all
# when it has read as many bytes as the flood has.
for _ in $(seq 1 200); do [ $(($(read_bytes) - read_before)) -ge "$flood" ] && break; sleep 0.05; done
rss_growth=$(($(rss_kb) - rss_before))
kill -INT "$emu_pid"
for _ in $(seq 1 100); do kill -0 "$emu_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$emu_pid" 2>/dev/null && fail "tuergong-emu did not end on SIGINT"
emu_pid=""

[ "$rss_growth" -lt 2048 ] || fail "tuergong-emu grew by $rss_growth kB during the flood"
size=$(stat -c %s "$tmp/out")
[ "$size" -lt 200000 ] || fail "tuergong-emu printed $size bytes after the flood"
grep -q "empfangen, ohne Speicherblock oder Leseanfrage: $flood Bytes" "$tmp/out" ||
  fail "no count of the bytes received: $(grep empfangen "$tmp/out")"
grep -q "Bytes davon nicht mehr gespeichert" "$tmp/out" ||
  fail "the report does not say that bytes were dropped"
grep -q "beendet." "$tmp/out" || fail "no end line"
echo "1 passed, 0 failed"
