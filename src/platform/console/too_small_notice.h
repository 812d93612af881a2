// The notice shown while the terminal is smaller than the screen.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The notice broken between words to the window's width; its last lines, how to leave,
// are there at any height that has room for them.
std::vector<std::wstring> too_small_notice(int cols, int rows);

}  // namespace platform
