% Two hands on one piano: the tune in the right hand, the left hand busier and lower.
% The staves have no names, so only their pitch tells which holds the tune.
\version "2.24.0"
\score {
  \new PianoStaff <<
    \new Staff \relative c'' { \tempo 4 = 90 e4 d c d | e e e2 | d4 d d2 | e4 g g2 | }
    \new Staff \relative c { \clef bass c8 g' e g c, g' e g | c, g' e g c, g' e g |
                             b, g' d g b, g' d g | c, g' e g c, g' e g | }
  >>
  \midi { }
}
