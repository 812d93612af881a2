#!/usr/bin/env bash
# USB serial adapters found without any TUERGONG_COMn: a device tree the journey makes
# (TUERGONG_DEVICE_ROOT: its dev/ with serial/by-id links and its sys/class/tty), with the
# adapters' device names linked to pseudo-terminals that tuergong-emu serves. Each gong
# keeps another slot, so the emulator that prints the store names the adapter that F1
# reached. `tuergong --ports` for a table of trees; the editor's F5 on the adapters in
# by-id order, the second adapter keeping its number when the first is pulled out, a UART
# at ttyS0 before an adapter, and the port list after the end when a transfer failed.
# shellcheck disable=SC2034  # E2E_FAILED is read by e2e_finish (lib.sh)
source "$(dirname "$0")/lib.sh"
bin=$1
emu="$(dirname "$1")/tuergong-emu"
tmp=$(mktemp -d)
emus=()
cleanup() {
  e2e_cleanup
  for p in "${emus[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
for v in TUERGONG_COM1 TUERGONG_COM2 TUERGONG_COM3 TUERGONG_COM4; do unset "$v"; done
export TUERGONG_SOUND=none

# A gong emulator on a fresh pty: serve NAME [options]; sets pty_NAME to its path.
pty_a='' pty_b='' pty_u=''
serve() {
  local name=$1
  shift
  "$emu" --pty "$@" >"$tmp/emu-$name.out" 2>&1 &
  emus+=($!)
  e2e_wait_until "tuergong-emu $name printed its pty" test -s "$tmp/emu-$name.out" || exit 1
  printf -v "pty_$name" '%s' "$(head -n1 "$tmp/emu-$name.out")"
}
stored_by() {
  grep -q -- "gespeichert in Platz $2" "$tmp/emu-$1.out" ||
    { fail "gong $1 never stored into slot $2"; cat "$tmp/emu-$1.out" >&2; }
}

# The device tree: tree DIR; plug DIR TTY TARGET [BY-ID NAME]; uart DIR N TARGET; console.
tree() { rm -rf "$1" && mkdir -p "$1/dev/serial/by-id" "$1/sys/class/tty"; }
plug() {
  ln -s "$3" "$1/dev/$2"
  mkdir "$1/sys/class/tty/$2"
  if [ -n "${4:-}" ]; then ln -s "../../$2" "$1/dev/serial/by-id/$4"; fi
}
pull() { rm -rf "${1:?}/dev/$2" "$1/sys/class/tty/$2" "$1/dev/serial/by-id/$3"; }
uart() {
  ln -s "$3" "$1/dev/ttyS$2"
  mkdir "$1/sys/class/tty/ttyS$2"
  echo 4 >"$1/sys/class/tty/ttyS$2/type"
}
console() { mkdir -p "$1/sys/class/tty/console" && echo "tty0 $2" >"$1/sys/class/tty/console/active"; }

# ---- tuergong --ports: one line per COM for each tree ------------------------------------
# Each case: the tree's set-up, settings, then the expected lines (with R for the tree).
r=$tmp/t
ports_case() {
  local what=$1 setup=$2 settings=$3 expected=$4
  tree "$r"
  eval "$setup"
  local got
  got=$(env $settings TUERGONG_DEVICE_ROOT="$r" "$bin" --ports 2>&1) || fail "$what: status $?"
  got=${got//"$r"/R}
  if [ "$got" != "$expected" ]; then
    fail "$what: tuergong --ports gave"
    printf '%s\n--- expected:\n%s\n' "$got" "$expected" >&2
  fi
}
ports_case "nothing plugged in" ":" "" "COM1  –
COM2  –
COM3  –
COM4  –"
ports_case "two adapters in by-id order, not in plugging order" \
  "plug $r ttyUSB0 /dev/null usb-Gong_B_2-if00-port0; plug $r ttyUSB1 /dev/zero usb-Gong_A_1-if00-port0" "" \
  "COM1  R/dev/ttyUSB1 usb-Gong_A_1-if00-port0
COM2  R/dev/ttyUSB0 usb-Gong_B_2-if00-port0
COM3  –
COM4  –"
ports_case "a UART at ttyS0 before the adapter" \
  "uart $r 0 /dev/full; plug $r ttyUSB0 /dev/null usb-Gong_A_1-if00-port0" "" \
  "COM1  R/dev/ttyS0 eingebauter UART
COM2  R/dev/ttyUSB0 usb-Gong_A_1-if00-port0
COM3  –
COM4  –"
ports_case "the console's UART keeps its number; adapters without a by-id name after the others" \
  "uart $r 0 /dev/full; console $r ttyS0; plug $r ttyACM0 /dev/null; plug $r ttyUSB3 /dev/zero usb-Gong_A_1-if00-port0" "" \
  "COM1  –             (ttyS0 ist die Systemkonsole)
COM2  R/dev/ttyUSB3 usb-Gong_A_1-if00-port0
COM3  R/dev/ttyACM0 USB-Adapter
COM4  –"
ports_case "settings win; an adapter a setting names is not listed twice" \
  "plug $r ttyUSB0 /dev/null usb-Gong_A_1-if00-port0; plug $r ttyUSB1 /dev/zero usb-Gong_B_2-if00-port0" \
  "TUERGONG_COM1=sim TUERGONG_COM2=none TUERGONG_COM4=$r/dev/ttyUSB1" \
  "COM1  sim           Gong-Emulator
COM2  –             (TUERGONG_COM2=none)
COM3  R/dev/ttyUSB0 usb-Gong_A_1-if00-port0
COM4  R/dev/ttyUSB1 usb-Gong_B_2-if00-port0 (TUERGONG_COM4)"
ports_case "more adapters than free numbers" \
  "for k in 0 1 2 3 4; do plug $r ttyUSB\$k /dev/null; done" "" \
  "COM1  R/dev/ttyUSB0 USB-Adapter
COM2  R/dev/ttyUSB1 USB-Adapter
COM3  R/dev/ttyUSB2 USB-Adapter
COM4  R/dev/ttyUSB3 USB-Adapter"

# The editor on the tree $d without any TUERGONG_COMn, its transfer screen on COM1.
editor_on_tree() {
  e2e_start "TUERGONG_DEVICE_ROOT='$d' $bin 2>$tmp/err; printf EXIT=\$?; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  e2e_keys Space
  e2e_wait_for "Ges.-Zeilenanzahl: 1"
  e2e_keys F5
  e2e_wait_for "COM-Port-Nummer: 1 ist eingestellt."
}

# ---- two adapters, no UART: COM1 and COM2 in by-id order ---------------------------------
serve a --slot 1
serve b --slot 2
d=$tmp/devices
tree "$d"
plug "$d" ttyUSB0 "$pty_b" usb-Gong_B_2-if00-port0
plug "$d" ttyUSB1 "$pty_a" usb-Gong_A_1-if00-port0
editor_on_tree
e2e_screen | grep -q "existiert NICHT" && fail "COM1 shown as absent with an adapter plugged in"
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!"
stored_by a 1
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1"

# The first adapter pulled out between two F5: COM1 is free, the second stays COM2.
pull "$d" ttyUSB1 usb-Gong_A_1-if00-port0
e2e_keys F5
e2e_wait_for "Dieser COM-Port existiert NICHT auf"
e2e_keys Up
e2e_wait_for "COM-Port-Nummer: 2 ist eingestellt."
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!"
stored_by b 2
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_keys Escape
e2e_wait_for "EXIT=0"
[ -s "$tmp/err" ] && { fail "stderr after transfers that worked:"; cat "$tmp/err" >&2; }

# ---- a UART at ttyS0 and one adapter: the adapter is COM2; a failed transfer lists them --
next_journey uart
serve u --slot 3 --never-answer
tree "$d"
uart "$d" 0 "$pty_u"
plug "$d" ttyUSB0 "$pty_b" usb-Gong_B_2-if00-port0
editor_on_tree
e2e_keys Up
e2e_wait_for "COM-Port-Nummer: 2 ist eingestellt."
e2e_keys F1
e2e_wait_for "ES WURDE VERGLICHEN! ALLES OK!!!!!"
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1"
# COM1 is the UART, whose gong never answers: the user gives up with ESC.
e2e_keys F5
e2e_wait_for "COM-Port-Nummer: 2 ist eingestellt."
e2e_keys Down
e2e_wait_for "COM-Port-Nummer: 1 ist eingestellt."
e2e_keys F1
grep_emu() { grep -q "gespeichert in Platz 3" "$tmp/emu-u.out"; }
e2e_wait_until "the UART's gong got the melody" grep_emu
e2e_keys Escape
e2e_wait_for "Ges.-Zeilenanzahl: 1"
e2e_keys Escape
e2e_wait_for "EXIT=0"
expected="Die Übertragung ging nicht. Die COM-Ports (tuergong --ports):
COM1  $d/dev/ttyS0 eingebauter UART
COM2  $d/dev/ttyUSB0 usb-Gong_B_2-if00-port0
COM3  –
COM4  –"
if [ "$(cat "$tmp/err")" != "$expected" ]; then
  fail "the lines after the end were"
  printf '%s\n--- expected:\n%s\n' "$(cat "$tmp/err")" "$expected" >&2
fi
e2e_finish
