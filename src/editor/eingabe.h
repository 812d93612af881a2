#pragma once
#include <cstdint>

namespace editor {

// Reads one key (one or two codes) and carries out its command on the melody store.
// Returns 0 (keep waiting), 1 (quit) or 2 (a full-screen sub-program ran: redraw).
uint8_t eingabe();

}  // namespace editor
