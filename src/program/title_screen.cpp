// The title screen and the exit screen.
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"
#include "program/program.h"

namespace program {
using namespace dos;
namespace key = platform::key;

namespace {
void text(int colour, const char* s) {
  textcolor(colour);
  cputs(s);
}
}  // namespace

// Draws two windows, one above the other, and leaves the lower one active with the cursor hidden
// until exit_screen() shows it again.
void title_screen() {
  cursor_hidden();
  textcolor(kWhite);
  textbackground(kLightRed);
  window(1, 1, 80, 8);
  clrscr();
  // The banner's eight lines fill the eight rows of this window. Line breaks stand before the
  // text, not after it, because one at the end of the last row would scroll the first line away.
  cputs("  \r       ******************************************************************");
  cputs("\r\n       *      MIT DEM PROGRAMM KANN MAN EINE MELODIE ERSTELLEN UND      *");
  cputs("\r\n       *         DIESE SICH ANHÖREN, KORRIGIEREN UND ALS DATEI          *");
  cputs("\r\n       *                  AUF DEM PC ABSPEICHERN.                       *");
  cputs("\r\n       *     EIN ABSPEICHERN ÜBER DEN COM-PORT DES PCs ZUM TÜR-GONG     *");
  cputs("\r\n       *           ERFOLGT ZUM SCHLUSS BEI FERTIGER MELODIE.            *");
  cputs("\r\n       *   DER TÜRGONG SPIELT DANN DIESE MELODIE. (INSGESAMT 32 STCK.)  *");
  cputs("\r\n       ******************************************************************");

  textbackground(kLightGray);
  // Rows 9 to 25 hold 17 lines, and the text below uses all 17, counting the empty one from the
  // doubled \n; a further line would push the first one out.
  window(1, 9, 80, 25);
  clrscr();
  text(kBlue, "       Die Files ");
  text(kBlack, "\"Notenschule.jpg\"");
  text(kBlue, " und ");
  text(kBlack, "\"Noten-Beispiel.jpg\"");
  text(kBlue, " liegen dem");
  text(kBlue, "\r\n       Programm bei. Es ist ratsam, daß man sich dies ansieht.");
  text(kBlue, "\r\n       Im Textfile");
  text(kBlack, " \"inhalt.txt\" ");
  text(kBlue, "findet man das Inhalts-Verzeichnis");
  text(kBlue, "\r\n       der schon gespeicherten Lieder.");
  text(kBlue, "  \r\n       Unter Windows stimmen die Tonlängen/Pausen/Geschwindigkeit nicht");
  text(kBlue,
       "  \r\n       exakt beim Anhören der Melodie. Besser ist man nutzt das DOS-Betriebs-");
  text(kBlue,
       "  \r\n       system.Das Abspeichern der Lieder in den Gong geht auch unter Windows!");
  text(kBlue, "  \r\n       Das Anhören muß auf jeden Fall mit dem eingebauten PC-Speaker gehen!");
  text(kBlack, "\r\n\n       Im Prg. eingestellt");
  text(kRed, "     NOTE                   TONLÄNGE");
  text(kBlack, "  \r\n       C_h   1/4");
  text(kRed, "           ──> C - höhere  Oktave /   1/4");
  text(kBlue, "     <─── KURZ-INFO-");
  text(kBlack, "  \r\n       D     1/2    ");
  text(kRed, "       ──> D - normale Oktave /   1/2");
  text(kBlue, "          BEISPIEL");
  text(kBlack, "  \r\n       E_t   1/8_V  ");
  text(kRed, "       ──> E - tiefere Oktave /   1/8 mit Ton-Verlängeru.");
  text(kBlack, "  \r\n       Pause 1/16   ");
  text(kRed, "       ──> Pause              /   1/16 ");
  text(kRed, "\r\n   ");
  text(kYellow, "  \r\n       (Leertaste / Space)");
  text(kBlack, " Zum eigentlichen Programm");
  text(kYellow, "  \r\n                     (ESC)");
  text(kBlack, " Programm beenden");
}

bool title_wait_start() {
  while (true) {
    const uint8_t code = getch();
    if (code == key::Esc) return false;
    if (code == key::Space) return true;
    // Left unread, the second code would count as a key of its own: an extended key sending 0 and
    // then 72 would beep twice instead of once.
    if (code == 0) getch();  // the second code of an extended key
    refusal_beep();
  }
}

void exit_screen() {
  textcolor(kLightGray);
  textbackground(kBlack);
  // The window still covers only part of the screen from whichever screen came before, so it is
  // widened before clrscr(), which fills it with the background colour set above.
  window(1, 1, 80, 25);
  clrscr();
  for (int i = 0; i < 17; ++i) cputs("\r\n");
  cputs("                     Türgong-Melodie-Editor, Stand ");
  textcolor(kWhite);
  cputs("Dezember 2026");
  textcolor(kLightGray);
  cputs("\r\n\r\n\r\n                 Danke fürs Komponieren - bis zur nächsten Melodie!");
  // The closing text stands on rows 18 and 21. Ten line breaks from row 21 reach row 25 after four
  // and scroll six times, so the text ends up on rows 12 and 15 with the cursor at the bottom
  // left.
  for (int i = 0; i < 10; ++i) cputs("\r\n");
  cursor_normal();
}

}  // namespace program
