// The key legend of the editor screen (Bild1).
#include "platform/dos.h"
#include "screens/editor_screen.h"

namespace screens {
using namespace dos;

namespace {

// Changes only the foreground, so the light grey background set in Bild1 stays behind each piece.
void text(int colour, const char* s) {
  textcolor(colour);
  cputs(s);
}
}  // namespace

// Places everything by spaces and line breaks from the top row down, with no absolute positions,
// so one line break more or less shifts every row below it. The counters get only their labels
// here.
void Bild1() {
  // Window and background come before clrscr, which clears just the active window and fills it
  // with the current background.
  textbackground(kLightGray);
  window(1, 1, 80, 25);
  clrscr();
  text(kYellow, "\r     F2");
  text(kBlack, " -Anhören mit eingebautem");
  text(kYellow, "\r\n       ");
  text(kBlack, "  Lautsprecher im PC.    ");
  text(kYellow, "\r\n     F3");
  text(kBlack, " -Abspeichern auf dem PC");
  text(kBlack, "\r\n         als Melodie-File.");
  text(kYellow, "\r\n     F4");
  text(kBlack, " -Ein vorhandenes PC-");
  text(kBlack, "\r\n         Melodie-File laden.");
  text(kYellow, "\r\n     F5");
  text(kBlack, " -Melodie vom COM-Port an");
  text(kYellow, " ");
  text(kBlack, "               ");
  text(kBlack, "\r\n         den Türgong übertragen.");
  // A bare \n moves down one row, so this goes from row 8 to row 10 and leaves row 9 blank.
  text(kBlack, "\r\n\n");
  text(kYellow, "                                               S");
  text(kBlack, " -Schneller\r\n");
  text(kYellow, "                                               L");
  text(kBlack, " -Langsamer");
  text(kBlack, "\r\n                                               relativer");
  text(kBlack, "\r\n                                               Geschwindigkeitswert ──>");
  text(kBlack, "\r\n");
  text(kRed, "\r\n   NOTE                            TONLÄNGE");
  text(kBlack, "                   Die Noteneinträg.");
  text(kBlack, "\r\n   Einstellen mit                  Einstellen mit ");
  textcolor(kYellow);
  // The arrows are DOS screen characters passed by number through %c.
  cprintf("%c %c", 27, 26);
  text(kBlack, "         hoch/runter im");
  textcolor(kYellow);
  cprintf("\r\n          %c %c", 24, 25);
  // The corner at the end must stand in the same column as the one that opens the next row, or the
  // red line breaks.
  text(kRed, " ───>                <───┐");
  text(kBlack, "                       Fenster bewegen");
  text(kRed, "\r\n                                      └── ");
  text(kBlack, "Zeilen-Nr.:         mit ");
  textcolor(kYellow);
  cprintf("Bild%c Bild%c", 24, 25);
  text(kBlack, "\r\n                                   Ges.-Zeilenanzahl: ");
  text(kYellow, "\r\n Entf");
  text(kBlack, "   -Löschen                ");
  text(kYellow, "\r\n Einfg");
  text(kBlack, "  -Einfügen                     ");
  text(kYellow, "      V");
  text(kBlack, " -Tonverlängerung ein/aus");
  text(kBlack, "\r\n");
  text(kYellow, " RETURN");
  text(kBlack, " -An die                       ");
  text(kYellow, "      P");
  text(kBlack, " -Pause ein/aus");
  text(kBlack, "\r\n");
  text(kBlack, "         letzte Zeile wird eine Neue    ");
  text(kYellow, "Space");
  text(kBlack, " -Das Anhören stoppen auf Zeile");
  text(kBlack, "\r\n");
  text(kBlack, "         hinzufügt / angehängt.       ");
  // This is row 24 of 25, and no line break follows, so the window does not scroll.
  text(kYellow, "    ESC");
  text(kBlack, " -Programm beenden ");
}

}  // namespace screens
