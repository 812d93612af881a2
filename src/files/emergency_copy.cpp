#include "files/emergency_copy.h"

#include "files/melody_file.h"
#include "model/store.h"
#include "platform/disk/emergency_copy.h"

namespace files {

void emergency_copy_prepare() {
  platform::emergency_copy_setup(
      "tuergong", "RET", ".LID",
      {.kept = "tuergong: ungespeicherte Melodie in ",
       .failed = "tuergong: Melodie verloren, keine Notkopie in ",
       .remedy = " (nächstes Mal vorher mit F3 speichern oder XDG_STATE_HOME auf einen "
                 "beschreibbaren Ordner setzen)",
       .no_home = "weder XDG_STATE_HOME noch HOME nennen einen Ordner"});
}

void melody_maybe_changed() {
  if (!model::melody_changed_since_settled()) {
    platform::emergency_copy_publish({});
    return;
  }
  const auto image = melody_image();
  platform::emergency_copy_publish(image);
}

void keep_unsaved_melody() { platform::emergency_copy_keep(); }

}  // namespace files
