// Where the browser starts and how it moves between directories and drives. Every move
// changes the program's current drive or directory and is never undone, so the next
// browse and the next save start where the user went.
#include <string>

#include "browser/browser.h"
#include "platform/disk/disk.h"
#include "platform/dos.h"

namespace browser {

namespace {

void set_drive(Browser& b, char letter) {
  b.lau = std::string(1, letter);
  b.lauf = b.lau.str() + ":";
}

char current_drive_letter() { return static_cast<char>('A' + dos::getdisk()); }

}  // namespace

void start_step(Browser& b) {
  std::string ppath;
  if (dos::getcurdir(0, ppath) != 0) ppath.clear();  // an unreadable drive shows its root
  const char letter = current_drive_letter();
  b.path = std::string(1, letter) + ":\\" + ppath;
  set_drive(b, letter);
  dos::window(1, 1, 80, 25);
  dos::textbackground(dos::kBlack);
  dos::textcolor(dos::kLightGray);
  dos::clrscr();
}

// A path of 60 characters or more loses its last name; the start step that follows reads
// the current directory afresh and comes back here while it is still too long.
bool path_limit(Browser& b) {
  if (b.path.size() < kPathLimit) return false;
  std::string shortened = b.path;
  const size_t lae = shortened.rfind('\\');
  shortened.resize(lae == std::string::npos || lae < kRootLength ? kRootLength : lae);
  b.path = shortened;
  dos::chdir(b.path.c_str());
  path_too_long_screen(b.path.c_str());
  dos::getch();
  return true;
}

void enter(Browser& b) {
  b.path = b.pfad.view();
  dos::chdir(b.path.c_str());
}

// Cuts the last name off the path; the root keeps its backslash (C:\LIEDER -> C:\).
void go_up(Browser& b) {
  std::string p = b.path;
  for (size_t pos = p.size();; --pos) {
    if (pos <= kRootLength) {
      p = p.substr(0, kRootLength);
      break;
    }
    if (p[pos] == '\\') {
      p.resize(pos);
      break;
    }
  }
  b.path = p;
  dos::chdir(b.path.c_str());
}

// The drive box shows the drive that was current in yellow while the new one is asked
// for; a drive that cannot be selected leaves everything else as it was.
Step drive_change(Browser& b, char letter) {
  const int cc1 = letter - 64;
  dos::window(55, 2, 70, 6);
  dos::textbackground(dos::kBlue);
  dos::textcolor(dos::kYellow);
  dos::gotoxy(8, 3);
  dos::cprintf("%s:", b.lau.c_str());
  if (dos::_chdrive(cc1) != 0) {
    dos::gotoxy(3, 4);
    dos::cputs("Nicht bereit");
    return Step::refresh;
  }
  set_drive(b, current_drive_letter());
  b.path = b.lauf.str() + "\\";
  return Step::listing;
}

void root_reset(Browser& b) {
  b.lauf = b.lauf.str() + "\\";
  dos::chdir(b.lauf.c_str());
}

}  // namespace browser
