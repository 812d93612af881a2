#!/usr/bin/env bash
# The programs' German error lines give back what the user typed as it was: a value or an
# extra argument that holds words of CLI11's own messages (" to ", "required", "not in
# range"), dashes, quotes, umlauts, a "$1" or a line break comes back unchanged, in
# the line of its error's form.
# Usage: test_usage_values.sh PROGRAM_PATH...
# The messages quote with „…“, as German text does.
# shellcheck disable=SC1111
set -u
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
declare -A program
for path in "$@"; do [ -n "$path" ] && program[$(basename "$path")]=$path; done

# says PROGRAM EXPECTED ARGUMENT...: the usage error's first lines are EXPECTED.
says() {
  local p=$1 expected=$2 err status
  shift 2
  [ -n "${program[$p]-}" ] || return 0  # a program not built
  err=$(timeout 5 "${program[$p]}" "$@" 2>&1 >/dev/null </dev/null)
  status=$?
  [ $status -eq 2 ] || fail "$p $*: status $status, expected 2"
  [[ "$err" == "$expected"$'\n'* ]] || fail "$p $*: said '$(head -n 1 <<<"$err")', not '$expected'"
}

says tuergong "tuergong: unerwartet: walk to school.lid" "walk to school.lid"
says tuergong "tuergong: unerwartet: Lied für „Oma“ is required" "Lied für „Oma“ is required"
says tuergong "tuergong: unerwartet: --x to y" "--x to y"
says tuergong-emu "tuergong-emu: ungültiger Wert: --pty = x to y" "--pty=x to y"
says tuergong-emu "tuergong-emu: ungültiger Wert: --help = \"ja\" is required" '--help="ja" is required'
says tuergong-lid "tuergong-lid: unerwartet: walk to school.txt" convert a b "walk to school.txt"
says tuergong-lid "tuergong-lid: unerwartet: --c to d" convert a b "--c to d"
says tuergong-lid "tuergong-lid: --kanal: Wert „1 to 2“ liegt außerhalb von 1 bis 16" \
  info a --kanal "1 to 2"
says tuergong-lid "tuergong-lid: --kanal: Wert „Value 3 not in range 1 to 2“ liegt außerhalb von 1 bis 16" \
  info a --kanal "Value 3 not in range 1 to 2"
says tuergong-lid "tuergong-lid: --spur: Wert „\$1 to \$2“ liegt außerhalb von 1 bis 65535" \
  info a --spur '$1 to $2'
says tuergong-lid "tuergong-lid: --kanal: Wert „1"$'\n'"to 2“ liegt außerhalb von 1 bis 16" \
  info a --kanal $'1\nto 2'
says tuergong-lid "tuergong-lid: --takt: Taktart wie 3/4 oder 6/8 erwartet, nicht „3/4 is required“" \
  convert a b --takt "3/4 is required"
says tuergong-lid "tuergong-lid: ungültiger Wert: --leise = Größe to ‚x‘" info "--leise=Größe to ‚x‘" a
# A form CLI11 has for an option given twice.
says tuergong-emu "tuergong-emu: --device: zu oft angegeben (2-mal, höchstens 1-mal)" \
  --device a --device "b to c"
says tuergong-lid "tuergong-lid: --spur: zu oft angegeben (2-mal, höchstens 1-mal)" info a --spur 1 --spur 2
exit $failed
