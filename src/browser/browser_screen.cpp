// The browser's screen: path line, list column, hint panel, drive box, action panel and
// the three full-screen messages.
#include "browser/browser.h"
#include "platform/dos.h"

namespace browser {
using namespace dos;

namespace {

void text(int colour, const char* s) {
  textcolor(colour);
  cputs(s);
}

// A one-row window one column wider than the box lets the box's last cell be written
// without scrolling the box up.
void corner(int left, int row) {
  window(left, row, left + 16, row);
  textbackground(1);
  textcolor(15);
  gotoxy(16, 1);
  cputs("╝");
}

void message_screen() {
  window(1, 1, 80, 25);
  textbackground(0);
  clrscr();
}

}  // namespace

void path_line_clear() {
  window(1, 1, 80, 1);
  textbackground(0);
  textcolor(15);
  clrscr();
}

void path_line_write(const Browser& b) { cprintf("  %s", b.path.c_str()); }

void list_frame() {
  window(1, 2, 16, 25);
  textbackground(1);
  textcolor(15);
  clrscr();
  cputs("╔══════════════╗");
  for (int r = 0; r < kZeilen; ++r) cputs("║              ║");
  cputs("╚══════════════");
  corner(1, 25);
  window(3, 3, 14, 23);
  textbackground(1);
  textcolor(15);
  clrscr();
}

void hint_panel() {
  window(25, 2, 53, 14);
  textbackground(0);
  clrscr();
  text(3, "Mit ");
  text(14, "A-Z");
  text(3, " Laufwerks-\r\n");
  cputs("Änderung eintippen!\r\n");
  text(7, "Mit ");
  text(14, "ESC");
  text(7, " das Laden abbrechen.\r\n");
  cputs("\r\n");
  text(12, "Melodie-Files mit der\r\n");
  cputs("Endung ");
  text(7, "*.lid");
  text(12, " stehen\r\n");
  cputs("im Verzeichnis LIEDER! \r\n");
}

void first_page_window() {
  window(3, 3, 15, 25);
  textbackground(1);
  textcolor(15);
}

void first_page(const Browser& b) {
  for (int k = 0; k < b.eintraege() && k < kZeilen; ++k) cprintf("%s\r\n", b.eintrag(k));
}

void list_row(int row, const char* name, bool bar) {
  window(2, 3 + row, 15, 3 + row);
  textbackground(bar ? 3 : 1);
  textcolor(15);
  clrscr();
  cprintf(" %s", name);
}

void drive_box(const Browser& b) {
  window(55, 2, 70, 6);
  textbackground(1);
  textcolor(15);
  clrscr();
  cputs("╔══════════════╗");
  for (int r = 0; r < 3; ++r) cputs("║              ║");
  cputs("╚══════════════");
  gotoxy(5, 2);
  cputs("Laufwerk");
  gotoxy(8, 3);
  textcolor(11);
  cprintf("%s", b.lauf.c_str());
  corner(55, 6);
}

void action_panel(Browser& b) {
  window(25, 18, 78, 25);
  textbackground(0);
  textcolor(7);
  clrscr();
  text(4, "ACHTUNG:\r\n");
  if (b.zus == kNichts) {
    text(7, "Es ist kein Verzeichnis und keine Datei vorhanden.\r\n\r\n");
  } else {
    text(7, "Mit ");
    text(14, "RETURN");
    if (b.zus == kDatei) {
      text(7, " Datei laden bzw.\r\n");
    } else if (b.eintrag(b.zaehler)[0] != '.') {
      text(7, " ins Unterverzeichnis gehen bzw.\r\n");
      b.zus1 = kHinein;
    } else {  // "." and ".."
      text(7, " ins übergeordnete Verzeichnis gehen bzw.\r\n");
      b.zus1 = kHinauf;
    }
    text(7, "mit ");
    textcolor(14);
    cprintf("%c %c", 24, 25);  // the arrows of the PC character set
    text(7, " neu positionieren !\r\n\r\n");
  }
  textcolor(10);
  cprintf("%s", b.pfad.c_str());
}

void wrong_file_screen(const char* name) {
  message_screen();
  textcolor(7);
  cprintf("\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n                  \"%s\"", name);
  text(12, " ist kein Melodie-File!!! ");
  cputs("\r\n\n\n              BITTE NUR MELODIE-FILES MIT DER ENDUNG");
  text(7, " *.lid ");
  text(12, "LADEN !!! ");
  cputs("\r\n\n\n     Es könnte aber auch zu Fehlern beim File-Namen lesen gekommen sein! ");
  text(15, "\r\n\n\n                         WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

void too_many_screen(const char* root) {
  message_screen();
  text(7, "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n      Im dem eben angewählten Verzeichnis");
  cputs("\r\n      sind mehr als 1000 Unterverzeichnisse oder");
  cputs("\r\n      mehr als 1000 Dateien vorhanden.");
  text(12, "\r\n\n\n      Dies sind zu viele Einträge! ");
  cputs("\r\n      Der reservierte Speicherplatz des Programm's ist überlastet.");
  textcolor(10);
  cprintf("\r\n\n\n      Es wird auf --> %s als AKTUELLES VERZ. zurückgesetzt!", root);
  cputs("\r\n      Im jetzigen AKTUELLEN VERZEICHNIS dürfen natürlich auch");
  cputs("\r\n      nicht so viele Verzeichnisse oder Dateien stehen!!");
  text(15, "\r\n\n\n              WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

void path_too_long_screen(const char* path) {
  message_screen();
  text(7,
       "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n          Der Pfad ist für dieses Programm zu lang !!!! ");
  text(12, "\r\n\n\n      Er wurde gleich automatisch etwas kürzer gemacht mit:");
  textcolor(14);
  cprintf("\r\n\n\n      %s", path);
  text(15, "\r\n\n\n              WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

}  // namespace browser
