// The emulator's settings as text, for the environment (TUERGONG_GONG, read by every
// simulated port) and for the emulator program's command line: comma- or space-separated
// items, for example "switches=3,drop-line" or "set=2:0x29".
//
//   switches=N      slot 0 to 31            busy-us=N   CTS off after each byte (µs, ≤ 10 s)
//   delay-us=N      time before an answer (µs, ≤ 60 s)  withhold-cts, never-answer, no-line,
//   drop-line, add-line, out-of-range       tempo=N     answer with this tempo
//   overlong=N      N answer bytes, no FF (N at most 4096)
//   set=P:V         answer byte P becomes V
//   ff-tempo        same as set=0:0xFF      ff-length   same as set=2:0xFF
// Numbers may be decimal or 0x hexadecimal.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "emulator/door_gong.h"

namespace gong_emu {

// Applies the items to config and returns those it does not take (none: all good): an
// unknown item as it is, one with a bad number followed by the reason, e.g.
// "busy-us=99999999999: außerhalb von 0 bis 10000000".
std::vector<std::string> apply_options(std::string_view text, Config& config);

// The items understood, one per line, for a program's usage text.
const char* options_help();

}  // namespace gong_emu
