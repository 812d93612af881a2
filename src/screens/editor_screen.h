// The editor screen: key legend, note window, counters and the two info panels.
#pragma once

namespace screens {

void Bild1();    // key legend over the whole screen
void Bild2();    // clears the note window area, melody reset on the first call, window and counters
void Bild3();    // info panel for a new melody
void Bild3a();   // info panel for a melody with a source name in rest
void fenster();  // the 14-row note window around the current line
void nummer();   // line number, line count and speed value

}  // namespace screens
