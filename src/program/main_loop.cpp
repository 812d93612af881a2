// Start-up, the main loop and the end of the program.
#include "editor/eingabe.h"
#include "files/emergency_copy.h"
#include "model/store.h"
#include "platform/dos.h"
#include "program/program.h"
#include "screens/editor_screen.h"

namespace program {
using namespace model;
using namespace screens;

int tuergong_main() {
  title_screen();
  if (title_wait_start()) {
    rest.clear();
    neu = 0;
    co = '1';
    while (true) {
      Bild1();
      Bild2();                         // on the first pass the melody reset
      if (neu == 0) melody_settled();  // the melody the editor starts with
      if (!rest.empty())
        Bild3a();
      else
        Bild3();
      Result code = Result::keep_waiting;
      do {
        while (!dos::kbhit()) dos::wait_for_event(platform::kForever);
        code = editor::eingabe();
        files::melody_maybe_changed();
      } while (code == Result::keep_waiting);
      if (code == Result::quit) {
        files::keep_unsaved_melody();  // ESC leaves without a question, as it always did
        break;
      }
      neu = 1;
    }
  }
  exit_screen();
  return 0;
}

}  // namespace program
