// What a screen of the program tells the main loop when it ends, with the codes the main
// loop reads: wait for the next key, quit, or redraw the whole editor screen (the
// editor's key handler after one key, and every full-screen sub-program on every way out).
#pragma once
#include <cstdint>

namespace screens {

enum class Result : uint8_t { keep_waiting = 0, quit = 1, redraw = 2 };

}  // namespace screens
