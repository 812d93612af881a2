# Turns a melody in the text form (LIEDER/quellen/*.txt) into the LilyPond variables of
# the sheet-music example beside its notes: the title, the speed value, the three label
# rows under the notes (line number, note, length) and the editor's lines as a table of
# three column groups.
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
  # lyrics skip rests, so a pause would shift every label after it
  if ($1 == "Pause") { print "pictures: the example must not contain pauses" > "/dev/stderr"; exit 1 }
}
END {
  printf "beispielTitel = \"%s – %s\"\n", title, origin
  printf "beispielTempo = \"%s\"\n", tempo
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
