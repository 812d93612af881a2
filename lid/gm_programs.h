// The instruments of General MIDI by program number, as a MIDI file's program change
// selects them.
#pragma once
#include <string>

namespace lid {

// "Acoustic Grand Piano" for program 0 (shown as 1), up to "Gunshot" for 127.
std::string gm_instrument(int program);

}  // namespace lid
