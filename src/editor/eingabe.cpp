// The editor's key handler and its editing commands.
#include "editor/eingabe.h"

#include "files/load_command.h"
#include "files/save_dialog.h"
#include "gong/gong_menu.h"
#include "model/store.h"
#include "model/tables.h"
#include "platform/dos.h"
#include "platform/keyboard/keyboard.h"
#include "playback/anho.h"
#include "screens/editor_screen.h"

namespace editor {
using namespace dos;
using namespace model;
namespace scan = platform::scan;
namespace key = platform::key;
using screens::Result;

namespace {

constexpr uint8_t kDefaultNote = 19;   // "Fis  "
constexpr uint8_t kDefaultLength = 5;  // "1/4   "

// l and n are shared working copies of line z. They are signed so that a step below 0 can be seen
// and corrected before store_line writes them back.
void load_line() {
  l = static_cast<int8_t>(la[z]);
  n = static_cast<int8_t>(no[z]);
}

void store_line() {
  la[z] = static_cast<uint8_t>(l);
  no[z] = static_cast<uint8_t>(n);
}

// The current line stands on screen row 17: note from column 20, length from column 28.
void redraw_note_name() {
  // Window column 2, row 3 is screen column 20, row 17. Only the name is overprinted, without
  // clearing.
  textbackground(kBlack);
  textcolor(kWhite);
  window(19, 15, 34, 19);
  gotoxy(2, 3);
  cputs(note_name(n));
}

void redraw_length_name() {
  textbackground(kBlack);
  textcolor(kWhite);
  window(19, 15, 34, 19);
  gotoxy(10, 3);
  cputs(laenge_name(l));
}

void counters_and_window() {
  screens::nummer();
  screens::fenster();
}

// A pause, note 0, is left alone. Notes stop at 1 and 36, so stepping down from 1 cannot turn a
// note into a pause.
void pitch(int step) {
  load_line();
  if (n != 0) {
    n = static_cast<int8_t>(n + step);
    if (n >= 36) n = 36;
    if (n <= 1) n = 1;
    redraw_note_name();
  }
  store_line();
}

// Lengths run from 0 to 9, a higher number being shorter. Steps of 2 keep odd and even apart, and
// with them the dotted state: 5 becomes 7, while 8 and 9 stay as they are.
void length_shorter() {
  load_line();
  l = static_cast<int8_t>(l + 2);
  if (l == 10) l = 8;
  if (l == 11) l = 9;
  redraw_length_name();
  store_line();
}

void length_longer() {
  load_line();
  l = static_cast<int8_t>(l - 2);
  if (l == -2) l = 0;
  if (l == -1) l = 1;
  redraw_length_name();
  store_line();
}

// Each odd length pairs with the even one below it: 5, the plain 1/4, becomes 4, and 4 becomes 5
// again.
void dotted_toggle() {
  load_line();
  if (l == 1 || l == 3 || l == 5 || l == 7 || l == 9) {
    l = static_cast<int8_t>(l - 1);
  } else {
    l = static_cast<int8_t>(l + 1);
  }
  la[z] = static_cast<uint8_t>(l);
  screens::fenster();
}

// The old pitch is not remembered: note 25 becomes 0, and a second press gives kDefaultNote, 19.
void pause_toggle() {
  load_line();
  n = (n == 0) ? static_cast<int8_t>(kDefaultNote) : 0;
  redraw_note_name();
  store_line();
}

void next_line() {
  if (z < zmax) {
    ++z;
    counters_and_window();
  }
}

void previous_line() {
  if (zmax > 0 && z > 0) {
    --z;
    counters_and_window();
  }
}

// zmax is the index of the last line, not a count, so notenanz itself is the highest index
// reached. The new line goes to the end of the melody, wherever z stood.
void append_line() {
  if (zmax >= notenanz) {
    eight_beep_warning();
    return;
  }
  z = static_cast<int16_t>(zmax + 1);
  zmax = static_cast<int16_t>(zmax + 1);
  no[z] = kDefaultNote;
  la[z] = kDefaultLength;
  counters_and_window();
}

// Builds the longer melody in h1 and h2, then copies it back. z does not move, so the new line
// becomes the current one: with z at 1, A B C becomes A, new, B, C.
void insert_line() {
  if (zmax >= notenanz) {
    eight_beep_warning();
    return;
  }
  zh1 = 0;
  for (zh = 0; zh <= zmax; ++zh) {
    if (zh == z) {
      h1[zh1] = kDefaultNote;
      h2[zh1] = kDefaultLength;
      ++zh1;
    }
    h1[zh1] = no[zh];
    h2[zh1] = la[zh];
    ++zh1;
  }
  // Raised before copying back, or the last line would be lost.
  zmax = static_cast<int16_t>(zmax + 1);
  for (int i = 0; i <= zmax; ++i) {
    no[i] = h1[i];
    la[i] = h2[i];
  }
  counters_and_window();
}

void delete_line() {
  // The last remaining line cannot be deleted, so a melody keeps at least one.
  if (zmax == 0 && z == 0) return;
  zh1 = 0;
  for (zh = 0; zh <= zmax; ++zh) {
    if (zh == z) continue;
    h1[zh1] = no[zh];
    h2[zh1] = la[zh];
    ++zh1;
  }
  // zmax still has its old value here, hence the bound one lower.
  for (int i = 0; i <= zmax - 1; ++i) {
    no[i] = h1[i];
    la[i] = h2[i];
  }
  zmax = static_cast<int16_t>(zmax - 1);
  z = static_cast<int16_t>(z - 1);
  if (z <= 0) {
    screens::Bild3();
    rest.clear();
    z = 0;
  }
  counters_and_window();
}

// A smaller r_ges is a faster tempo, so kFastestTempo is the lower bound.
void faster() {
  r_ges = static_cast<int16_t>(r_ges - 1);
  if (r_ges <= model::kFastestTempo) r_ges = model::kFastestTempo;
  screens::nummer();
}

void slower() {
  r_ges = static_cast<int16_t>(r_ges + 1);
  if (r_ges >= model::kSlowestTempo) r_ges = model::kSlowestTempo;
  screens::nummer();
}

Result extended_key(uint8_t code) {
  switch (code) {
    case scan::Up:
      pitch(+1);
      return Result::keep_waiting;
    case scan::Down:
      pitch(-1);
      return Result::keep_waiting;
    case scan::Right:
      length_shorter();
      return Result::keep_waiting;
    case scan::Left:
      length_longer();
      return Result::keep_waiting;
    case scan::PgDn:
      next_line();
      return Result::keep_waiting;
    case scan::PgUp:
      previous_line();
      return Result::keep_waiting;
    case scan::Ins:
      insert_line();
      return Result::keep_waiting;
    case scan::Del:
      delete_line();
      return Result::keep_waiting;
    case scan::F2:
      // Playing, saving and loading ask the caller for a redraw; the editing commands update the
      // screen themselves and keep waiting.
      playback::anho();
      return Result::redraw;
    case scan::F3:
      files::abspeichern();
      return Result::redraw;
    case scan::F4:
      files::laden();
      return Result::redraw;
    case scan::F5:
      return gong::gong_menu();
    default:
      refusal_beep();
      return Result::keep_waiting;
  }
}

}  // namespace

Result eingabe() {
  uint8_t ii = getch();
  // A 0 announces a special key whose code is the next byte. It needs its own switch because the
  // codes overlap with letters: the Down arrow's 80 is also 'P'.
  if (ii == 0) {
    ii = getch();
    return extended_key(ii);
  }
  switch (ii) {
    case key::Enter:
      append_line();
      return Result::keep_waiting;
    case 'V':
    case 'v':
      dotted_toggle();
      return Result::keep_waiting;
    case 'P':
    case 'p':
      pause_toggle();
      return Result::keep_waiting;
    case 'S':
    case 's':
      faster();
      return Result::keep_waiting;
    case 'L':
    case 'l':
      slower();
      return Result::keep_waiting;
    case key::Esc:
      return Result::quit;
    default:
      refusal_beep();
      return Result::keep_waiting;
  }
}

}  // namespace editor
