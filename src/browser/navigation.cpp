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

// Cuts the last name off a path; the root keeps its backslash (C:\LIEDER -> C:\).
void cut_last_name(std::string& p) {
  for (size_t pos = p.size();; --pos) {
    if (pos <= kRootLength) {
      p = p.substr(0, kRootLength);
      return;
    }
    if (p[pos] == '\\') {
      p.resize(pos);
      return;
    }
  }
}

}  // namespace

// Another program can rename or remove a directory while the browser runs. A change that
// fails goes on to the parent, so the browser always stands in a directory that exists
// and the current directory agrees with the path it lists.
void change_dir(Browser& b) {
  while (dos::chdir(b.path.c_str()) != 0 && b.path.size() > kRootLength) cut_last_name(b.path);
}

void start_step(Browser& b) {
  std::string ppath;
  if (dos::getcurdir(0, ppath) != 0) ppath.clear();  // an unreadable drive shows its root
  const char letter = current_drive_letter();
  b.path = std::string(1, letter) + ":\\" + ppath;
  change_dir(b);  // a current directory that has gone gives way to its parent
  set_drive(b, letter);
  dos::window(1, 1, 80, 25);
  dos::textbackground(dos::kBlack);
  dos::textcolor(dos::kLightGray);
  dos::clrscr();
}

// A path of 60 characters or more loses its last name (or more, where its parent has
// gone); the start step that follows reads the current directory afresh and comes back
// here while it is still too long. Every screen stands one name or more higher.
bool path_limit(Browser& b) {
  if (b.path.size() < kPathLimit) return false;
  std::string shortened = b.path;
  const size_t lae = shortened.rfind('\\');
  shortened.resize(lae == std::string::npos || lae < kRootLength ? kRootLength : lae);
  b.path = shortened;
  change_dir(b);
  path_too_long_screen(b.path.c_str());
  dos::getch();
  return true;
}

void enter(Browser& b) {
  b.path = b.pfad.view();
  change_dir(b);
}

void go_up(Browser& b) {
  cut_last_name(b.path);
  change_dir(b);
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
