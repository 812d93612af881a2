% Noten-Beispiel: a known melody as sheet music, each note with the editor line that
% enters it, and the lines as the editor lists them. The melody and the lines come from
% LIEDER/quellen/ode.txt through beispiel-zeilen.ly, which pictures/make.sh writes.
\version "2.24.0"
\language "deutsch"
\include "beispiel-zeilen.ly"

#(set-default-paper-size "a4landscape")
#(set-global-staff-size 20)

\paper {
  top-margin = 8\mm
  bottom-margin = 6\mm
  left-margin = 14\mm
  right-margin = 14\mm
  indent = 0
  print-page-number = ##f
  tagline = ##f
  system-system-spacing.basic-distance = 14
  score-markup-spacing.basic-distance = 8
}

\header {
  title = \beispielTitel
  subtitle = "Noten-Beispiel: so wird aus Noten eine Melodie im Türgong-Editor"
  subsubtitle = "Jede Note ist eine Zeile: unter der Note stehen die Zeilen-Nummer, der Ton und die Tonlänge."
}

\score {
  <<
    \new Staff \with { \remove Instrument_name_engraver } {
      \key d \major \time 4/4
      << \beispielMusik
         % four bars to a system: the two halves of the tune one above the other
         { \repeat unfold 2 { s1*4 \break } } >>
      \bar "|."
    }
    \addlyrics { \override LyricText.font-size = #-2 \override LyricText.font-shape = #'italic \beispielZeilen }
    \addlyrics { \override LyricText.font-series = #'bold \beispielNoten }
    \addlyrics { \beispielLaengen }
  >>
  \layout {
    \context { \Score \override SpacingSpanner.spacing-increment = #3.5
               \override SpacingSpanner.shortest-duration-space = #2.5 }
    \context { \Lyrics \override LyricSpace.minimum-distance = #2.2 }
  }
}

\markup \vspace #1
\markup \fill-line {
  \override #'(baseline-skip . 3.4)
  \column {
    \line { \bold \larger "Im Editor eingeben" }
    \line { \concat { "Der Editor beginnt mit Zeile 1 als " \bold "Fis 1/4" "." } }
    \line { "Zeile für Zeile:" \bold "↑ ↓" "wählen den Ton," }
    \line { \bold "← →" "die Länge," \bold "V" "setzt den Punkt (1/4_V)," }
    \line { \bold "RETURN" "hängt eine neue Zeile an (sie beginnt als Fis 1/4)." }
    \line { "Zum Schluss mit" \bold "S" "oder" \bold "L" "den Geschwindig-" }
    \line { "keitswert auf" \bold \beispielTempo "stellen," \bold "F2" "spielt die Melodie," }
    \line { \bold "F3" "speichert sie." }
    \vspace #0.4
    \line { "Die Vorzeichen am Anfang der Notenzeile gelten" }
    \line { "für jeden Ton ihres Namens, in jeder Oktave: die" }
    \line { "zwei Kreuze stehen auf der obersten Linie (F) und" }
    \line { "im dritten Zwischenraum (C), doch auch das F im" }
    \line { "untersten Zwischenraum wird zum Fis, und so" }
    \line { \concat { "heißt es im Editor: " \bold "Fis" "." } }
  }
  \beispielTabelle
}

\markup \vspace #1
\markup \fill-line {
  \small \line { "Die Melodie liegt als LIEDER/ode.lid bei; ihre Quelle ist LIEDER/quellen/ode.txt, die Noten"
                  "darüber schreibt daraus  tuergong-lid convert ode.txt ode.ly." }
}
