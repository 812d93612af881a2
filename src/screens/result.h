// What the editor's key handler tells the main loop after one key, with the codes the
// main loop reads: wait for the next key, quit, or redraw the whole editor screen (after
// every full-screen sub-program, which return it too).
#pragma once
#include <cstdint>

namespace editor {

enum class Result : uint8_t { keep_waiting = 0, quit = 1, redraw = 2 };

}  // namespace editor
