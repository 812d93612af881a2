// The melody kept when a signal ends the program (the terminal closed, an ssh link dropped,
// kill) while it differs from what was last saved or loaded: a melody file in
// ~/.local/state/tuergong (or $XDG_STATE_HOME/tuergong), RET00001.LID and on.
#pragma once

namespace files {

// Names the folder and the file, from the environment; once, at program start.
void emergency_copy_prepare();

// After every change of the store: the copy a signal would write, made ahead, or none
// when the melody is as last saved or loaded (model::melody_settled). The current line
// alone is no change.
void melody_maybe_changed();

}  // namespace files
