// The browser's screen: path line, list column, hint panel, drive box, action panel and
// the three full-screen messages.
#include "browser/browser.h"
#include "platform/disk/disk.h"
#include "platform/dos.h"

namespace browser {
using namespace dos;

namespace {

// The colour stays set after the call, so a plain cputs that follows goes on in it.
void text(int colour, const char* s) {
  textcolor(colour);
  cputs(s);
}

// A one-row window one column wider than the box lets the box's last cell be written
// without scrolling the box up.
void corner(int left, int row) {
  // This window stays active on return, so the caller must set its own before it prints again.
  // With left 55 the corner lands in column 70 and the cursor rests in column 71.
  window(left, row, left + 16, row);
  textbackground(kBlue);
  textcolor(kWhite);
  gotoxy(16, 1);
  cputs("╝");
}

void message_screen() {
  window(1, 1, 80, 25);
  textbackground(kBlack);
  clrscr();
}

}  // namespace

// path_line_write prints with the window and colours left here, so nothing that goes on to it may
// change them in between.
void path_line_clear() {
  window(1, 1, 80, 1);
  textbackground(kBlack);
  textcolor(kWhite);
  clrscr();
}

void path_line_write(const Browser& b) { cprintf("  %s", b.path.c_str()); }

void list_frame() {
  window(1, 2, 16, 25);
  textbackground(kBlue);
  textcolor(kWhite);
  clrscr();
  // Each full string is as wide as the window, 16 cells, so the cursor wraps to the next row
  // without a line break. The bottom row stops one cell short, and corner adds that cell.
  cputs("╔══════════════╗");
  for (int r = 0; r < kListRows; ++r) cputs("║              ║");
  cputs("╚══════════════");
  corner(1, 25);
  window(3, 3, 14, 23);
  textbackground(kBlue);
  textcolor(kWhite);
  clrscr();
}

// Two lines below the hints above: what a read-only drive holds, and its key.
void drive_hint(const char* what, char letter) {
  const char drive[] = {letter, ':', '\0'}, key[] = {letter, '\0'};
  text(kLightRed, "\r\n");
  cputs(what);
  cputs("\r\nLaufwerk ");
  text(kYellow, drive);
  text(kLightRed, " (Taste ");
  text(kYellow, key);
  text(kLightRed, ")!");
}

void hint_panel() {
  window(25, 2, 53, 14);
  textbackground(kBlack);
  clrscr();
  text(kCyan, "Mit ");
  text(kYellow, "A-Z");
  text(kCyan, " Laufwerks-\r\n");
  cputs("Änderung eintippen!\r\n");
  text(kLightGray, "Mit ");
  text(kYellow, "ESC");
  text(kLightGray, " das Laden abbrechen.\r\n");
  cputs("\r\n");
  text(kLightRed, "Melodie-Files mit der\r\n");
  cputs("Endung ");
  text(kLightGray, "*.lid");
  text(kLightRed, " stehen\r\n");
  cputs("im Verzeichnis LIEDER! \r\n");
  const bool library = library_drive() >= 0;
  if (library) drive_hint("Die Liedersammlung steht auf", 'L');
  // Only while there are copies: a user who never lost work never reads of them.
  if (rescue_drive() >= 0) {
    if (library) cputs("\r\n");
    drive_hint("Die Notkopien stehen auf", 'R');
  }
}

// The window reaches one row below the list, to the border in row 25, so the line break after a
// name in row 24 does not scroll the page. Clearing it would wipe part of that border.
void first_page_window() {
  window(3, 3, 15, 25);
  textbackground(kBlue);
  textcolor(kWhite);
}

void first_page(const Browser& b) {
  for (int k = 0; k < b.entry_count() && k < kListRows; ++k) cprintf("%s\r\n", b.entry(k));
}

void list_row(int row, const char* name, bool bar) {
  // Rows count from 0, so row 0 is screen row 3. clrscr paints the bar across the inside of the
  // box, and the blank before the name puts it in column 3, where first_page puts it too.
  window(2, 3 + row, 15, 3 + row);
  textbackground(bar ? kCyan : kBlue);
  textcolor(kWhite);
  clrscr();
  cprintf(" %s", name);
}

void drive_box(const Browser& b) {
  window(55, 2, 70, 6);
  textbackground(kBlue);
  textcolor(kWhite);
  clrscr();
  cputs("╔══════════════╗");
  for (int r = 0; r < 3; ++r) cputs("║              ║");
  cputs("╚══════════════");
  gotoxy(5, 2);
  cputs("Laufwerk");
  gotoxy(8, 3);
  textcolor(kLightCyan);
  cprintf("%s", b.lauf.c_str());
  corner(55, 6);
}

// Besides drawing, this sets zus1, by which on_return chooses between enter and go_up. It must
// therefore run after the selection changes and before the next key is acted on. For a file zus1
// keeps its old value, which on_return does not read.
void action_panel(Browser& b) {
  window(25, 18, 78, 25);
  textbackground(kBlack);
  textcolor(kLightGray);
  clrscr();
  text(kRed, "ACHTUNG:\r\n");
  if (b.zus == kNothing) {
    text(kLightGray, "Es ist kein Verzeichnis und keine Datei vorhanden.\r\n\r\n");
  } else {
    text(kLightGray, "Mit ");
    text(kYellow, "RETURN");
    if (b.zus == kFile) {
      text(kLightGray, " Datei laden bzw.\r\n");
    } else if (b.entry(b.zaehler)[0] != '.') {
      text(kLightGray, " ins Unterverzeichnis gehen bzw.\r\n");
      b.zus1 = kEnterDir;
    } else {  // "." and ".."
      text(kLightGray, " ins übergeordnete Verzeichnis gehen bzw.\r\n");
      b.zus1 = kParentDir;
    }
    text(kLightGray, "mit ");
    textcolor(kYellow);
    cprintf("%c %c", 24, 25);  // the arrows of the PC character set
    text(kLightGray, " neu positionieren !\r\n\r\n");
  }
  textcolor(kLightGreen);
  cprintf("%s", b.pfad.c_str());
}

void wrong_file_screen(const char* name) {
  message_screen();
  textcolor(kLightGray);
  // The line feeds on this screen come to more than 25 rows hold, so the text starts low and
  // scrolls up into place.
  cprintf("\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n                  \"%s\"", name);
  text(kLightRed, " ist kein Melodie-File!!! ");
  cputs("\r\n\n\n              BITTE NUR MELODIE-FILES MIT DER ENDUNG");
  text(kLightGray, " *.lid ");
  text(kLightRed, "LADEN !!! ");
  cputs("\r\n\n\n     Es könnte aber auch zu Fehlern beim File-Namen lesen gekommen sein! ");
  text(kWhite, "\r\n\n\n                         WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

// root_reset runs first, so root already ends in a backslash, as in C:\.
void too_many_screen(const char* root) {
  message_screen();
  text(kLightGray, "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n      Im dem eben angewählten Verzeichnis");
  cputs("\r\n      sind mehr als 1000 Unterverzeichnisse oder");
  cputs("\r\n      mehr als 1000 Dateien vorhanden.");
  text(kLightRed, "\r\n\n\n      Dies sind zu viele Einträge! ");
  cputs("\r\n      Der reservierte Speicherplatz des Programm's ist überlastet.");
  textcolor(kLightGreen);
  cprintf("\r\n\n\n      Es wird auf --> %s als AKTUELLES VERZ. zurückgesetzt!", root);
  cputs("\r\n      Im jetzigen AKTUELLEN VERZEICHNIS dürfen natürlich auch");
  cputs("\r\n      nicht so viele Verzeichnisse oder Dateien stehen!!");
  text(kWhite, "\r\n\n\n              WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

void path_too_long_screen(const char* path) {
  message_screen();
  text(kLightGray,
       "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n          Der Pfad ist für dieses Programm zu lang !!!! ");
  text(kLightRed, "\r\n\n\n      Er wurde gleich automatisch etwas kürzer gemacht mit:");
  textcolor(kYellow);
  cprintf("\r\n\n\n      %s", path);
  text(kWhite, "\r\n\n\n              WEITER MIT BELIEBIGER TASTE");
  cputs("\r\n\n\n\n\n\n");
}

}  // namespace browser
