// The load command of F4: the browser picks a file, the validating reader fills the
// store from it. The melody changes only when the whole file was accepted.
#include "files/load_command.h"

#include "browser/l_datei.h"
#include "files/emergency_copy.h"
#include "files/melody_file.h"
#include "model/store.h"
#include "platform/dos.h"

namespace files {
using namespace dos;

model::FixedString<1000> ergebnis;

namespace {

// The load error screen: the full path, one line of reason, and a wait for one key.
void load_error_screen(const char* reason) {
  window(1, 1, 80, 25);
  textcolor(kBlack);
  textbackground(kLightGray);
  clrscr();
  cprintf("\r\n\r\n\r\n\r\n\r\n     Datei \"%s\" kann man nicht laden!!!", ergebnis.c_str());
  cputs("                \r\n     ");
  cputs(reason);
  cputs("              \r\n\n     DAS LADEN WIRD BEENDET MIT BELIEBIGER TASTE");
  getch();
}

}  // namespace

void laden() {
  // The browser leaves the chosen file's name in rest; a file that is not loaded after
  // all must not be named on the info panel.
  const model::FixedString<80> rest_before = model::rest;
  ergebnis = browser::l_datei();
  if (ergebnis.empty()) return;
  switch (melody_load(ergebnis.c_str())) {
    case LoadResult::ok:
      keep_unsaved_melody();  // the melody the file replaced, from before F4
      model::melody_settled();
      return;
    case LoadResult::open_failed:
      load_error_screen("Es ist ein Fehler beim Öffnen der Datei aufgetreten!");
      break;
    case LoadResult::invalid:
      load_error_screen("Die Datei ist keine gültige Melodie-Datei!");
      break;
  }
  model::rest = rest_before.view();
}

}  // namespace files
