#pragma once
#include "screens/result.h"

namespace editor {

// Reads one key (one or two codes) and carries out its command on the melody store.
// Returns redraw after a full-screen sub-program.
screens::Result eingabe();

}  // namespace editor
