#pragma once
#include "editor/result.h"

namespace editor {

// Reads one key (one or two codes) and carries out its command on the melody store.
// Returns redraw after a full-screen sub-program.
Result eingabe();

}  // namespace editor
