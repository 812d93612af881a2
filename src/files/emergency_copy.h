// The melody kept as a melody file in ~/.local/state/tuergong (or $XDG_STATE_HOME/tuergong),
// RET00001.LID and on, whenever it would be lost while it differs from what was last saved
// or loaded: a signal ends the program (the terminal closed, an ssh link dropped, kill), ESC
// leaves it, or F4 or the gong's read-back replaces it.
#pragma once

namespace files {

// Names the folder and the file, from the environment, and tidies the folder; once, at
// program start.
void emergency_copy_prepare();

// After every change of the store: the copy a signal would write, made ahead, or none
// when the melody is as last saved or loaded (model::melody_settled). The current line
// alone is no change.
void melody_maybe_changed();

// The melody as it stood after the last change (what melody_maybe_changed made ahead) is
// about to be lost: a copy of it now, when it was unsaved. Quietly: its line comes after
// the end of the program.
void keep_unsaved_melody();

}  // namespace files
