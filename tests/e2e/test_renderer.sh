#!/usr/bin/env bash
# What the renderer really sends, as the terminal (tmux) took it: the PC colours with 16
# and with 8 colours (bright as bold), reverse video where a terminal has no colours, the
# cursor hidden except during the name entry, and the exit screen in its exact colours.
source "$(dirname "$0")/lib.sh"
bin=$(realpath "$1")
ports="TUERGONG_COM1=none TUERGONG_COM2=none TUERGONG_COM3=none TUERGONG_COM4=none"
ESC=$'\e'

# Row N of the screen with its escape sequences (SGR as tmux keeps the cells).
row_sgr() { e2e_tmux capture-pane -e -p -t e2e | sed -n "${1}p"; }
expect_sgr() {  # row, text with escapes, what it shows
  row_sgr "$1" | grep -qF -- "$2" || fail "$3: row $1 is '$(row_sgr "$1" | cat -v)'"
}
cursor() { e2e_tmux display -p -t e2e '#{cursor_flag}'; }
# Whether the text on row N is shown in reverse video: 7 set since the last reset.
reversed_at() {
  local row prefix since_reset
  row=$(row_sgr "$1")
  [[ "$row" == *"$2"* ]] || return 1
  prefix=${row%%"$2"*}
  since_reset=${prefix##*"${ESC}[0"}
  [[ "$since_reset" =~ (\[|\;)7(\;|m) ]]
}

for term in xterm-256color xterm; do
  e2e_start "$ports TUERGONG_SOUND=none TERM=$term $bin; sleep 60"
  e2e_wait_for "(Leertaste / Space)"
  if [ "$term" = xterm-256color ]; then white="${ESC}[97m" lightblue="${ESC}[94m" yellow="${ESC}[93m"
  else white="${ESC}[1m${ESC}[37m" lightblue="${ESC}[1m${ESC}[34m" yellow="${ESC}[1m${ESC}[33m"; fi
  # The banner: white on red; the hints: blue and black on light grey.
  expect_sgr 1 "${ESC}[41m" "$term: banner background red"
  expect_sgr 1 "$white *****" "$term: banner text white"
  expect_sgr 9 "${ESC}[47m" "$term: hints on light grey"
  expect_sgr 9 "${ESC}[34m Die Files ${ESC}[30m\"Notenschule.jpg\"" "$term: hints blue and black"
  expect_sgr 24 "$yellow (Leertaste / Space)" "$term: the keys in yellow"
  [ "$(cursor)" = 0 ] || fail "$term: the cursor shows on the title screen"
  e2e_keys Space
  e2e_wait_for "Probieren Sie die Note Fis"
  e2e_keys Enter
  e2e_wait_for "Ges.-Zeilenanzahl: 2"
  expect_sgr 17 "${ESC}[40m $white""Fis  " "$term: current line white on black"
  expect_sgr 16 "$lightblue""Fis  " "$term: the line above light blue"
  expect_sgr 3 "${ESC}[46m" "$term: info panel on cyan"
  e2e_keys F3
  e2e_wait_for "zu speichernden File-Namen eintippen"
  [ "$(cursor)" = 1 ] || fail "$term: no cursor during the name entry"
  e2e_keys Escape
  e2e_wait_for "Probieren Sie die Note Fis"
  [ "$(cursor)" = 0 ] || fail "$term: the cursor stays after the name entry"
  e2e_keys Escape
  e2e_wait_for "Dezember"
  sleep 0.2
  # The exit screen on the normal screen: light grey and white on black, to the last
  # column of every row (no reset in between), bright white as the terminal's white. It
  # stands on rows 1 to 22: the two lines on the copy of the unsaved line follow it.
  sgr=$(e2e_tmux capture-pane -e -p -t e2e | sed -n '1,22p' | grep -o "$ESC\[[0-9;]*m" | sort -u | tr -d '\033' | tr '\n' ' ')
  if [ "$term" = xterm-256color ]; then want="[37m [40m [97m "; else want="[0m [1m [37m [40m "; fi
  [ "$sgr" = "$want" ] || fail "$term: the exit screen sends '$sgr', expected '$want'"
  next_journey "$term"
done

# A terminal without colours: the current line and the browser's bar in reverse video.
drive=$(mktemp -d)
trap 'e2e_cleanup; rm -rf "$drive"' EXIT
touch "$drive/a.lid" "$drive/b.lid"
e2e_start "cd $drive && TUERGONG_DRIVE_C=$drive $ports TUERGONG_SOUND=none TERM=vt100 $bin; sleep 60"
e2e_wait_for "(Leertaste / Space)"
e2e_keys Space
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Enter
e2e_wait_for "Ges.-Zeilenanzahl: 2"
reversed_at 17 "Fis  " || fail "vt100: current line not in reverse: '$(row_sgr 17 | cat -v)'"
reversed_at 16 "Fis  " && fail "vt100: the line above in reverse"
e2e_keys F4
e2e_wait_for "b.lid"
reversed_at 3 " a.lid" || fail "vt100: the bar is not in reverse: '$(row_sgr 3 | cat -v)'"
reversed_at 4 " b.lid" && fail "vt100: an entry beside the bar in reverse"
# Blanks on black look alike whatever their text colour: the hint panel, cleared while
# white was the text colour, stays blank instead of a block in reverse.
[[ "$(row_sgr 10)" =~ (\[|\;)7(\;|m) ]] && fail "vt100: blanks in reverse: '$(row_sgr 10 | cat -v)'"
e2e_keys Escape
e2e_wait_for "Probieren Sie die Note Fis"
e2e_keys Escape
e2e_finish
