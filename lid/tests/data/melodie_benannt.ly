% A track named "Melody" beside a busier accompaniment that lies higher: the name wins.
\version "2.24.0"
\score {
  <<
    \new Staff = "Melody" \with { midiInstrument = "flute" }
      \relative c' { \tempo 4 = 100 c4 e g e | f d b g | c e g c | c1 }
    \new Staff = "Begleitung" \with { midiInstrument = "acoustic grand" }
      \relative c'' { c8 e g e c e g e | d f a f d f g f | c e g e c e g e | c2 r2 }
  >>
  \midi { }
}
