# Turns a melody in the text form (LIEDER/quellen/*.txt) into the LilyPond variables of
# the sheet-music example: the music, the three label rows under the notes (line number,
# note, length) and the editor's lines as a table of three column groups.
function ly_pitch(name,    base, oct) {
  base = tolower(name)
  oct = "'"
  if (base ~ /_t$/) { oct = ""; sub(/_t$/, "", base) }
  else if (base ~ /_h$/) { oct = "''"; sub(/_h$/, "", base) }
  return base oct
}
function ly_length(len,    d) {
  d = len
  sub(/^1\//, "", d)
  sub(/_V$/, ".", d)
  return d
}
/^# Titel:/ { sub(/^# Titel: */, ""); title = $0; next }
/^# Herkunft:/ { sub(/^# Herkunft: */, ""); origin = $0; next }
{ sub(/#.*/, "") }
NF == 0 { next }
$1 == "Tempo" { tempo = $2; next }
$1 == "Zeile" { next }
{
  n++
  note[n] = $1
  len[n] = $2
  if ($1 == "Pause") { print "pictures: the example must not contain pauses" > "/dev/stderr"; exit 1 }
}
END {
  printf "beispielTitel = \"%s – %s\"\n", title, origin
  printf "beispielTempo = \"%s\"\n", tempo
  printf "beispielMusik = {"
  for (i = 1; i <= n; i++) printf " %s%s", ly_pitch(note[i]), ly_length(len[i])
  printf " }\n"
  printf "beispielZeilen = \\lyricmode {"
  for (i = 1; i <= n; i++) printf " \"%d\"", i
  printf " }\nbeispielNoten = \\lyricmode {"
  for (i = 1; i <= n; i++) printf " \"%s\"", note[i]
  printf " }\nbeispielLaengen = \\lyricmode {"
  for (i = 1; i <= n; i++) printf " \"%s\"", len[i]
  printf " }\n"
  rows = int((n + 2) / 3)
  printf "beispielTabelle = \\markup \\override #'(baseline-skip . 2.8) \\line {\n"
  for (g = 0; g < 3; g++) {
    printf "  \\column { \\bold \"Zeile\""
    for (i = g * rows + 1; i <= n && i <= (g + 1) * rows; i++) printf " \"%d\"", i
    printf " } \\hspace #2\n  \\column { \\bold \"Ton\""
    for (i = g * rows + 1; i <= n && i <= (g + 1) * rows; i++) printf " \"%s\"", note[i]
    printf " } \\hspace #2\n  \\column { \\bold \"Länge\""
    for (i = g * rows + 1; i <= n && i <= (g + 1) * rows; i++) printf " \"%s\"", len[i]
    printf " } \\hspace #6\n"
  }
  printf "}\n"
}
