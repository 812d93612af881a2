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
namespace key = platform::key;

namespace {

// Reaching an entry with the bar makes it the selected one.
void take_selection(Browser& b, int k) {
  rest = b.entry(k);
  b.zus = b.is_directory(k) ? kDirectory : kFile;
}

void draw_bar(Browser& b) {
  take_selection(b, b.zaehler);
  list_row(b.zeile, b.entry(b.zaehler), true);
}

Step listing_pass(Browser& b) {
  path_line_clear();
  if (path_limit(b)) return Step::start;
  path_line_write(b);
  build_p_such(b);
  list_frame();
  hint_panel();
  first_page_window();
  file_scan(b);
  // Files past the limit refuse the directory whatever else it holds, so its directories
  // are not looked for; only the shortened listing of a drive's root needs them.
  if (b.merkdat_zae >= kZuViele && !b.root_cut) {
    b.merkver_zae = -1;
  } else {
    directory_scan(b);
  }
  if (b.root_cut) {
    b.keep_first_entries();
    b.root_cut = false;
  }
  first_page(b);
  if (b.entry_count() == 0) {
    b.zus = kNothing;
    rest.clear();
  } else {
    b.oben = b.zaehler = b.zeile = 0;
    draw_bar(b);
  }
  drive_box(b);
  return Step::refresh;
}

// Down: the bar moves one row, or on the last row the list scrolls up under it.
void bar_down(Browser& b) {
  if (b.zus == kNothing || b.zaehler >= b.entry_count() - 1) return;
  if (b.zeile < kListRows - 1) {
    list_row(b.zeile, b.entry(b.zaehler), false);
    ++b.zeile;
  } else {
    ++b.oben;
    for (int r = 0; r < kListRows - 1; ++r) list_row(r, b.entry(b.oben + r), false);
  }
  ++b.zaehler;
  draw_bar(b);
}

// Up: the bar moves one row, or on the first row the list scrolls down under it.
void bar_up(Browser& b) {
  if (b.zus == kNothing || b.zaehler == 0) return;
  if (b.zeile > 0) {
    list_row(b.zeile, b.entry(b.zaehler), false);
    --b.zeile;
    --b.zaehler;
    draw_bar(b);
  } else {
    --b.zaehler;
    draw_bar(b);
    for (int r = 1; r < kListRows; ++r) list_row(r, b.entry(b.oben + r - 1), false);
    --b.oben;
  }
}

// Only a file named *.lid is handed back; anything else is refused with eight beeps and
// the browser starts over.
Step choose(Browser& b) {
  std::string drive, dir, file, ext;
  dos::fnsplit(b.pfad.c_str(), drive, dir, file, ext);
  if (ext == ".lid") return Step::chosen;
  wrong_file_screen(rest.c_str());
  dos::eight_beep_warning();
  dos::getch();
  return Step::start;
}

Step on_return(Browser& b) {
  switch (b.zus) {
    case kFile:
      return choose(b);
    case kDirectory:
      if (b.zus1 == kEnterDir)
        enter(b);
      else
        go_up(b);
      return Step::listing;
    default:
      return Step::refresh;  // an empty directory: nothing to do
  }
}

Step key(Browser& b) {
  // ASCII letters only: a drive letter must not depend on the locale (Turkish i).
  uint8_t bb1 = dos::getch();
  if (bb1 >= 'a' && bb1 <= 'z') bb1 = static_cast<uint8_t>(bb1 - 'a' + 'A');
  if (bb1 == 0) {
    const uint8_t code = dos::getch();
    if (code == scan::Down) bar_down(b);
    if (code == scan::Up) bar_up(b);
    return Step::refresh;
  }
  if (bb1 >= 'A' && bb1 <= 'Z') return drive_change(b, static_cast<char>(bb1));
  if (bb1 == key::Esc) return Step::cancelled;
  if (bb1 == key::Enter) return on_return(b);
  return Step::refresh;
}

// The action panel for the selection, then the entry limit, then a wait for a key,
// which decides the next step.
Step status_refresh(Browser& b) {
  std::string h_path = b.path;
  if (h_path.size() != kRootLength) h_path += "\\";
  h_path += rest.view();
  b.pfad = h_path;
  action_panel(b);
  if (b.zu_viele()) {
    const bool at_root = b.path.size() == kRootLength;
    root_reset(b);
    too_many_screen(b.lauf.c_str());
    dos::getch();
    if (!at_root) return Step::cancelled;
    // Going back to the root that is too big would bring this screen back for good.
    b.root_cut = true;
    return Step::start;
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
  Step next = Step::start;
  while (true) {
    switch (next) {
      case Step::start:
        start_step(b);
        next = Step::listing;
        break;
      case Step::listing:
        next = listing_pass(b);
        break;
      case Step::refresh:
        next = status_refresh(b);
        break;
      case Step::cancelled:
        b.pfad.clear();
        rest = b.rest1.view();
        return "";
      case Step::chosen:
        return b.pfad.str();
    }
  }
}

}  // namespace browser
