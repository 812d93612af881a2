// The save dialog: screens A (name entry), B (confirmation), C (overwrite question) and
// D (create error), and the way through them.
#include "files/save_dialog.h"

#include <string>

#include "files/melody_file.h"
#include "model/fixed_string.h"
#include "model/store.h"
#include "platform/disk/disk.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"

namespace files {
using namespace dos;
namespace key = platform::key;
using model::rest;

namespace {

constexpr int kNameLength = 7;
// The longest current directory DOS reports; with it the full path has 78 characters
// and fits the dialog's 80-character working strings.
constexpr size_t kDirectoryLimit = 63;
constexpr int kFieldStart = 2;  // the name starts in column 2 of the input field

model::FixedString<80> rest_help;

void screen_a() {
  window(1, 1, 80, 25);
  textbackground(kLightGray);
  clrscr();
  textcolor(kLightRed);
  cputs("    \r\n  MELODIE ALS ");
  textcolor(kGreen);
  cputs("*.LID - FILE");
  textcolor(kLightRed);
  cputs(" AUF DEM PC ABSPEICHERN");
  textcolor(kBlack);
  cputs("    \r\n  Hier kann man die vorher erstellte Melodie im PC abspeichern.");
  cputs("    \r\n  Es werden dabei ALLE Einstellungen so abgespeichert, wie man");
  cputs("    \r\n  sie verlassen hat.");
  cputs("    \r\n");
  cputs("    \r\n  Beim File-Namen unten nur Buchstaben und/oder Zahlen eintippen.");
  cputs("    \r\n  Die Endung ");
  textcolor(kRed);
  cputs("*.lid");
  textcolor(kBlack);
  cputs(" (wie Lied) wird automatisch angefügt.");
  cputs("    \r\n  Es wird das Melodie-File immer im ");
  textcolor(kRed);
  cputs("AKTUELLEN VERZEICHNIS");
  textcolor(kBlack);
  cputs(" abgespeichert.");
  cputs("    \r\n  Bei gleichnamigem File");
  textcolor(kRed);
  cputs(" erfolgt Nachfrage ");
  textcolor(kBlack);
  cputs("ob überschrieben werden soll.");
  cputs("    \r\n  ");
  cputs("    \r\n");
  textcolor(kYellow);
  cputs("    \r\n  ");
  putch(27);  // shown as the left arrow
  textcolor(kBlack);
  cputs(" (Backspace) - den File-Namen korrigieren");
  textcolor(kYellow);
  cputs("    \r\n  RETURN        ");
  textcolor(kBlack);
  cputs("- Start des Abspeicherns");
  textcolor(kYellow);
  cputs("    \r\n  ESC           ");
  textcolor(kBlack);
  cputs("- Das Abspeichern abbrechen");
  cputs("\r\n\r\n                <─── zu speichernden File-Namen eintippen");
}

void open_input_field() {
  cursor_normal();
  window(3, 17, 12, 17);
  textcolor(kWhite);
  textbackground(kBlack);
  clrscr();
  gotoxy(kFieldStart, 1);
}

void lower_window() {
  window(1, 19, 80, 25);
  textbackground(kLightGray);
  clrscr();
}

void screen_b(const std::string& s1) {
  lower_window();
  textcolor(kBlack);
  cputs("  \r  Nur zur Kontrolle! ");
  cputs("\r\n  Es wird gespeichert mit folgendem File-Namen und Path");
  textcolor(kRed);
  cprintf("\r\n  \"%s\"", s1.c_str());
  cputs("\r\n");
  textcolor(kYellow);
  cputs("\r\n  ---");
  textcolor(kBlack);
  cputs("  WEITER MIT BELIEBIGER TASTE!    Jetzt wird gespeichert!");
  textcolor(kYellow);
  cputs("\r\n  ESC");
  textcolor(kBlack);
  cputs("  ABBRUCH!                        Jetzt wird nicht gespeichert!");
}

void screen_c() {
  lower_window();
  textcolor(kLightRed);
  cputs("    \r  ACHTUNG:");
  textcolor(kBlack);
  cputs("  \r\n  Die Datei");
  textcolor(kRed);
  cprintf(" \"%s\" ", rest.c_str());
  textcolor(kBlack);
  cputs("ist schon vorhanden!!");
  cputs("\r\n");
  textcolor(kYellow);
  cputs("\r\n  ---");
  textcolor(kBlack);
  cputs("  WEITER MIT BELIEBIGER TASTE!    Jetzt wird ");
  textcolor(kRed);
  cputs("Überschrieben!");
  textcolor(kYellow);
  cputs("\r\n  ESC");
  textcolor(kBlack);
  cputs("  ABBRUCH!                        Jetzt wird nicht gespeichert!");
}

void screen_d(const std::string& s1) {
  lower_window();
  textcolor(kRed);
  cprintf("  \r  Datei \" %s \"", s1.c_str());
  cputs("\r\n  geht nicht zu speichern! (Vielleicht SCHREIBGESCHÜTZT!)");
  cputs("\r\n  WEITER MIT BELIEBIGER TASTE");
}

bool is_name_char(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Screen A and the name entry. The name when RETURN accepted it, empty after ESC.
std::string name_entry() {
  screen_a();
  open_input_field();
  std::string name;
  for (;;) {
    uint8_t c = getch();
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (is_name_char(c)) {
      if (static_cast<int>(name.size()) == kNameLength)
        name.pop_back();  // the cursor rests on the seventh
      putch(c);
      name += static_cast<char>(c);
      if (static_cast<int>(name.size()) == kNameLength) gotoxy(kFieldStart + kNameLength - 1, 1);
    } else if (c == key::Backspace) {
      if (name.empty()) continue;
      if (static_cast<int>(name.size()) < kNameLength) gotoxy(wherex() - 1, 1);
      name.pop_back();
      putch(' ');
      gotoxy(wherex() - 1, 1);
    } else if (c == key::Enter) {
      if (!name.empty()) return name;
    } else if (c == key::Esc) {
      return std::string();
    } else if (c == 0) {
      getch();
      refusal_beep();
    } else {
      refusal_beep();
    }
  }
}

// s1, the full path of `name` in the current directory of the current drive, as
// "C:\\abc.lid" or "C:\\LIEDER\\abc.lid". False when the directory cannot be read or is
// longer than DOS reports (the path is then never cut, the save refused).
bool build_path(const std::string& name, std::string& s1) {
  s1 = "X:\\";
  s1[0] = static_cast<char>('A' + getdisk());
  std::string s2;
  const bool fits = getcurdir(0, s2) == 0 && s2.size() <= kDirectoryLimit;
  if (s2.empty()) {
    s2 = name;
  } else {
    s2 += "\\" + name;
  }
  s2 += ".lid";
  s1 += s2;
  return fits;
}

// Creates the file and writes the melody into it: false when any step failed, and then
// an existing file of the name is as it was.
bool write_melody(const std::string& s1) {
  const int handle = create_replacement(s1.c_str());
  if (handle < 0) return false;
  if (!melody_write(handle)) {
    discard(handle);
    return false;
  }
  return dos::close(handle) == 0;
}

// Confirmation, existence test, overwrite question, create and write. True when saved.
bool save_as(const std::string& name) {
  cursor_hidden();
  rest = name + ".lid";
  std::string s1;
  if (!build_path(name, s1)) {
    screen_d(s1);
    getch();
    return false;
  }
  screen_b(s1);
  if (getch() == key::Esc) return false;
  // Any entry of the name asks first, also one that cannot be read or is no regular file
  // (that one is then refused by the create, never replaced).
  if (entry_exists(s1.c_str())) {
    screen_c();
    if (getch() == key::Esc) return false;
  }
  if (!write_melody(s1)) {
    screen_d(s1);
    getch();
    return false;
  }
  return true;
}

}  // namespace

void abspeichern() {
  rest_help = rest.view();
  for (;;) {
    const std::string name = name_entry();
    if (name.empty()) break;
    if (save_as(name)) {
      model::melody_settled();
      break;
    }
    rest = rest_help.view();
  }
  cursor_hidden();
}

}  // namespace files
