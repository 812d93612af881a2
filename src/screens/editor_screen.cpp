// Note window area, info panels, note window and counters of the editor screen.
#include "screens/editor_screen.h"

#include "model/store.h"
#include "model/tables.h"
#include "platform/dos.h"

namespace screens {
using namespace dos;
using namespace model;

void Bild2() {
  textbackground(kBlack);
  window(19, 9, 34, 22);
  clrscr();
  if (neu == 0) melody_reset();
  fenster();
  nummer();
}

namespace {
void info_title() {
  textbackground(kLightCyan);
  textcolor(kLightRed);
  window(35, 1, 78, 8);
  clrscr();
  cputs("  \r                   INFO");
}
}  // namespace

void Bild3() {
  info_title();
  textcolor(kRed);
  cputs("\r\n Probieren Sie die Note Fis und die");
  cputs("\r\n Tonlänge 1/4 zu ändern. Dann die neue");
  cputs("\r\n Note mit RETURN erstellen usw..");
  cputs("\r\n Die Tasten P und V mal probieren.");
  cputs("\r\n Bei mehreren Zeilen mit Bild hoch/runter");
  cputs("\r\n gewünschte Zeile positionieren und ändern,");
  cputs("\r\n einfügen oder die Zeile löschen.");
}

void Bild3a() {
  info_title();
  textcolor(kRed);
  cputs("\r\n Es ist das File: ");
  textcolor(kLightGreen);
  cprintf("%s", rest.c_str());
  textcolor(kRed);
  cputs(" geladen.");
  cputs("\r\n Man könnte Noten ändern, einfügen,");
  cputs("\r\n in den Gong übertragen, anhören usw..");
  cputs("\r\n Bei neuer Melodie-Erstellung muß man ");
  cputs("\r\n mit ");
  textcolor(kYellow);
  cputs("Entf");
  textcolor(kRed);
  cputs(" alle Noten löschen.");
  cputs("\r\n Bei erneutem Melodie-Laden wird die");
  cputs("\r\n jetzige Melodie hier im Prg. überschrieben");
}

void fenster() {
  zh = static_cast<int16_t>(z + 5);
  for (uint8_t i = 1; i <= 14; ++i) {
    const int row = 15 - i;
    textbackground(kBlack);
    window(19, 9, 34, 22);
    if (zh >= 0 && zh <= zmax) {
      n = static_cast<int8_t>(no[zh]);
      l = static_cast<int8_t>(la[zh]);
      textcolor(zh == z ? kWhite : kLightBlue);
      gotoxy(2, row);
      cputs(note_name(no[zh]));
      gotoxy(10, row);
      cputs(laenge_name(la[zh]));
    } else {
      textcolor(kLightBlue);
      gotoxy(2, row);
      cputs("     ");
      gotoxy(10, row);
      cputs("      ");
    }
    zh = static_cast<int16_t>(zh - 1);
  }
}

void nummer() {
  textcolor(kBrown);
  textbackground(kLightGray);
  window(1, 1, 80, 25);
  gotoxy(55, 18);
  cputs("    ");
  gotoxy(55, 18);
  cprintf("%d", z + 1);
  gotoxy(55, 19);
  cputs("    ");
  gotoxy(55, 19);
  cprintf("%d", zmax + 1);
  gotoxy(73, 13);
  // Three columns hold every value of the editor's tempos; a tempo from a file or the
  // gong can give up to four characters, so the field is cleared to the row's end
  // (the legend leaves columns 73 to 80 free) and a wide value never leaves a digit behind.
  cputs("        ");
  gotoxy(73, 13);
  cprintf("%d", 16 - r_ges);
}

}  // namespace screens
