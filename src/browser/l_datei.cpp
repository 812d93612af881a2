// The browser's life: start, listing pass, status refresh and the key loop, until the
// user chooses a melody file or cancels.
#include "browser/l_datei.h"

#include <string>

#include "browser/browser.h"
#include "model/store.h"
#include "platform/disk/disk.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"

namespace browser {
using model::rest;
namespace scan = platform::scan;

namespace {

// Reaching an entry with the bar makes it the selected one.
void take_selection(Browser& b, int k) {
  rest = b.eintrag(k);
  b.zus = b.ist_verzeichnis(k) ? kVerzeichnis : kDatei;
}

void draw_bar(Browser& b) {
  take_selection(b, b.zaehler);
  list_row(b.zeile, b.eintrag(b.zaehler), true);
}

Schritt listing_pass(Browser& b) {
  path_line_clear();
  if (path_limit(b)) return Schritt::start;
  path_line_write(b);
  build_p_such(b);
  list_frame();
  hint_panel();
  first_page_window();
  file_scan(b);
  directory_scan(b);
  if (b.wurzel_gekuerzt) {
    b.kuerzen();
    b.wurzel_gekuerzt = false;
  }
  first_page(b);
  if (b.eintraege() == 0) {
    b.zus = kNichts;
    rest.clear();
  } else {
    b.oben = b.zaehler = b.zeile = 0;
    draw_bar(b);
  }
  drive_box(b);
  return Schritt::refresh;
}

// Down: the bar moves one row, or on the last row the list scrolls up under it.
void bar_down(Browser& b) {
  if (b.zus == kNichts || b.zaehler >= b.eintraege() - 1) return;
  if (b.zeile < kZeilen - 1) {
    list_row(b.zeile, b.eintrag(b.zaehler), false);
    ++b.zeile;
  } else {
    ++b.oben;
    for (int r = 0; r < kZeilen - 1; ++r) list_row(r, b.eintrag(b.oben + r), false);
  }
  ++b.zaehler;
  draw_bar(b);
}

// Up: the bar moves one row, or on the first row the list scrolls down under it.
void bar_up(Browser& b) {
  if (b.zus == kNichts || b.zaehler == 0) return;
  if (b.zeile > 0) {
    list_row(b.zeile, b.eintrag(b.zaehler), false);
    --b.zeile;
    --b.zaehler;
    draw_bar(b);
  } else {
    --b.zaehler;
    draw_bar(b);
    for (int r = 1; r < kZeilen; ++r) list_row(r, b.eintrag(b.oben + r - 1), false);
    --b.oben;
  }
}

// Only a file named *.lid is handed back; anything else is refused with eight beeps and
// the browser starts over.
Schritt choose(Browser& b) {
  std::string drive, dir, file, ext;
  dos::fnsplit(b.pfad.c_str(), drive, dir, file, ext);
  if (ext == ".lid") return Schritt::chosen;
  wrong_file_screen(rest.c_str());
  dos::eight_beep_warning();
  dos::getch();
  return Schritt::start;
}

Schritt on_return(Browser& b) {
  switch (b.zus) {
    case kDatei:
      return choose(b);
    case kVerzeichnis:
      if (b.zus1 == kHinein)
        enter(b);
      else
        go_up(b);
      return Schritt::listing;
    default:
      return Schritt::refresh;  // an empty directory: nothing to do
  }
}

Schritt key(Browser& b) {
  // ASCII letters only: a drive letter must not depend on the locale (Turkish i).
  uint8_t bb1 = dos::getch();
  if (bb1 >= 'a' && bb1 <= 'z') bb1 = static_cast<uint8_t>(bb1 - 'a' + 'A');
  if (bb1 == 0) {
    const uint8_t code = dos::getch();
    if (code == scan::Down) bar_down(b);
    if (code == scan::Up) bar_up(b);
    return Schritt::refresh;
  }
  if (bb1 >= 'A' && bb1 <= 'Z') return drive_change(b, static_cast<char>(bb1));
  if (bb1 == 27) return Schritt::cancelled;
  if (bb1 == 13) return on_return(b);
  return Schritt::refresh;
}

// The action panel for the selection, then the entry limit, then a wait for a key,
// which decides the next step.
Schritt status_refresh(Browser& b) {
  std::string h_path = b.path;
  if (h_path.size() != kWurzelLaenge) h_path += "\\";
  h_path += rest.view();
  b.pfad = h_path;
  action_panel(b);
  if (b.zu_viele()) {
    const bool at_root = b.path.size() == kWurzelLaenge;
    root_reset(b);
    too_many_screen(b.lauf.c_str());
    dos::getch();
    if (!at_root) return Schritt::cancelled;
    // Going back to the root that is too big would bring this screen back for good.
    b.wurzel_gekuerzt = true;
    return Schritt::start;
  }
  first_page_window();
  return key(b);
}

}  // namespace

std::string l_datei() {
  Browser b;
  b.rest1 = rest.view();
  rest.clear();
  dos::cursor_hidden();
  Schritt next = Schritt::start;
  while (true) {
    switch (next) {
      case Schritt::start:
        start_step(b);
        next = Schritt::listing;
        break;
      case Schritt::listing:
        next = listing_pass(b);
        break;
      case Schritt::refresh:
        next = status_refresh(b);
        break;
      case Schritt::cancelled:
        b.pfad.clear();
        rest = b.rest1.view();
        return "";
      case Schritt::chosen:
        return b.pfad.str();
    }
  }
}

}  // namespace browser
