% Notenschule: the 36 notes the gong plays, the pause, the ten lengths and the tempo,
% each with the name the melody editor shows for it. Rendered by pictures/make.sh.
\version "2.24.0"
\language "deutsch"

#(set-default-paper-size "a4landscape")

\paper {
  top-margin = 8\mm
  bottom-margin = 6\mm
  left-margin = 12\mm
  right-margin = 12\mm
  indent = 24\mm
  short-indent = 24\mm
  ragged-last = ##f
  print-page-number = ##f
  tagline = ##f
  markup-system-spacing.basic-distance = 6
  score-markup-spacing.basic-distance = 5
  system-system-spacing.basic-distance = 10
}

#(set-global-staff-size 18)

\header {
  title = "Notenschule für den Türgong-Melodie-Editor"
  subtitle = "Jede Zeile einer Melodie ist ein Ton (oder die Pause) mit einer Tonlänge – so heißen sie im Editor"
}

% One octave of the gong as note heads without stems, with the editor's name and the
% frequency in Hz under each note.
octave =
#(define-music-function (label notes names hz) (markup? ly:music? ly:music? ly:music?)
   #{
     \new Staff \with {
       instrumentName = #label
       \remove Time_signature_engraver
       \omit Stem
     } {
       \cadenzaOn
       #notes
       \bar "|"
     }
     \addlyrics { \override LyricText.font-size = #0 #names }
     \addlyrics { \override LyricText.font-size = #-2 #hz }
   #})

\markup \fill-line { \bold \larger "Die 36 Töne: drei Oktaven, von C_t bis H_h (A = 440 Hz)" }

\score {
  <<
    \octave \markup \center-column { "tiefe" "Oktave _t" }
    { \clef bass c1 cis d dis e f fis g gis a ais h }
    \lyricmode { "C_t" "Cis_t" "D_t" "Dis_t" "E_t" "F_t" "Fis_t" "G_t" "Gis_t" "A_t" "Ais_t" "H_t" }
    \lyricmode { "131 Hz" "139" "147" "156" "165" "175" "185" "196" "208" "220" "233" "247" }
  >>
  \layout { \context { \Score \override SpacingSpanner.spacing-increment = #4.2 } }
}

\score {
  <<
    \octave \markup \center-column { "mittlere" "Oktave" }
    { \clef treble c'1 cis' d' dis' e' f' fis' g' gis' a' ais' h' }
    \lyricmode { C Cis D Dis E F Fis G Gis A Ais H }
    \lyricmode { "262 Hz" "277" "294" "311" "330" "349" "370" "392" "415" "440" "466" "494" }
  >>
  \layout { \context { \Score \override SpacingSpanner.spacing-increment = #4.2 } }
}

\score {
  <<
    \octave \markup \center-column { "hohe" "Oktave _h" }
    { \clef treble c''1 cis'' d'' dis'' e'' f'' fis'' g'' gis'' a'' ais'' h'' }
    \lyricmode { "C_h" "Cis_h" "D_h" "Dis_h" "E_h" "F_h" "Fis_h" "G_h" "Gis_h" "A_h" "Ais_h" "H_h" }
    \lyricmode { "523 Hz" "554" "587" "622" "659" "698" "740" "784" "831" "880" "932" "988" }
  >>
  \layout { \context { \Score \override SpacingSpanner.spacing-increment = #4.2 } }
}

\markup \vspace #0.3
\markup \fill-line {
  \line {
    "Nur Kreuze:" \bold "Cis" "ist auch Des," \bold "Dis" "= Es," \bold "Fis" "= Ges,"
    \bold "Gis" "= As," \bold "Ais" "= B;" \bold "H" "ist das deutsche H (englisch B)."
    "Im Editor:  ↑ höher,  ↓ tiefer."
  }
}

\markup \vspace #0.6
\markup \fill-line { \bold \larger "Die zehn Tonlängen und die Pause" }

\score {
  <<
    \new Staff \with {
      instrumentName = "Töne"
      \remove Time_signature_engraver
    } {
      \cadenzaOn
      a'1. \bar "|" \noBreak a'1 \bar "|" \noBreak a'2. \bar "|" \noBreak a'2 \bar "|" \noBreak a'4. \bar "|" \noBreak
      a'4 \bar "|" \noBreak a'8. \bar "|" \noBreak a'8 \bar "|" \noBreak a'16. \bar "|" \noBreak a'16 \bar "|"
    }
    \addlyrics { \override LyricText.font-size = #1
      "1_V" "1" "1/2_V" "1/2" "1/4_V" "1/4" "1/8_V" "1/8" "1/16_V" "1/16" }
    \addlyrics { \override LyricText.font-size = #-2
      "240 Einheiten" "160" "120" "80" "60" "40" "30" "20" "15" "10" }
    \new Staff \with {
      instrumentName = "Pause"
      \remove Time_signature_engraver
    } {
      \cadenzaOn
      r1. \bar "|" \noBreak r1 \bar "|" \noBreak r2. \bar "|" \noBreak r2 \bar "|" \noBreak r4. \bar "|" \noBreak
      r4 \bar "|" \noBreak r8. \bar "|" \noBreak r8 \bar "|" \noBreak r16. \bar "|" \noBreak r16 \bar "|"
    }
  >>
  \layout {
    \context { \Score \override SpacingSpanner.spacing-increment = #0
               \override SpacingSpanner.shortest-duration-space = #9 }
  }
}

\markup \fill-line {
  \column {
    \line { \bold "Der Punkt" "(„_V“, Ton-Verlängerung) macht eine Länge um die Hälfte länger:"
            "1/4_V = 1/4 + 1/8, also 60 statt 40 Einheiten." }
    \line { \bold "Die Pause" "hat dieselben zehn Längen. Beispiele:  C_h 1/4,  E_t 1/8_V,  Pause 1/16." }
    \line { "Im Editor:" \bold "←" "länger," \bold "→" "kürzer," \bold "V" "Punkt an oder aus,"
            \bold "P" "Pause an oder aus (aus der Pause wird der Ton Fis)." }
  }
}

\markup \vspace #0.4
\markup \fill-line {
  \column {
    \line { \bold \larger "Geschwindigkeit" }
    \vspace #0.3
    \line { "Der Editor zeigt den" \bold "Geschwindigkeitswert = 16 − r_ges" "(15 bis −34);" }
    \line { \bold "S" "macht schneller (+1)," \bold "L" "langsamer (−1); beim Start steht er auf 0." }
    \line { "r_ges sind Millisekunden je Einheit. Jede Zeile klingt so:" }
    \line { "erst" \bold "3 × r_ges ms Stille," "dann" \bold "Einheiten × r_ges ms" "Ton oder Pause." }
    \line { "Eine Viertel dauert so samt Lücke 43 × r_ges ms, eine Ganze 163 × r_ges ms." }
    \line { "Die Viertel je Minute rechts schreibt tuergong-lid" }
    \line { "für eine Melodie aus Vierteln als Tempo (RTTTL b, Noten)." }
  }
  \override #'(baseline-skip . 2.6)
  \line {
    \column { \bold "Wert" "15" "10" "6" "4" "0" "−4" "−14" "−34" }
    \hspace #3
    \column { \bold "r_ges" "1" "6" "10" "12" "16" "20" "30" "50" }
    \hspace #3
    \column { \bold "Viertel" "43 ms" "258 ms" "430 ms" "516 ms" "688 ms" "860 ms" "1290 ms" "2150 ms" }
    \hspace #3
    \column { \bold "Viertel/Minute" "1395" "233" "140" "116" "87" "70" "47" "28" }
    \hspace #3
    \column { \bold "ganze Note" "0,16 s" "0,98 s" "1,63 s" "1,96 s" "2,61 s" "3,26 s" "4,89 s" "8,15 s" }
  }
}
