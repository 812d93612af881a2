// RTTTL ringtones: "name:d=4,o=5,b=120:8c6,16d#,p,4a.". Octave 4 holds A = 440 Hz (the
// gong's middle octave); b, the quarter notes per minute, is 1500 / r_ges.
#pragma once
#include <string>
#include <string_view>

#include "lid/melody.h"

namespace lid {

ReadResult read_rtttl(std::string_view text);
// `name` goes before the first colon (colons and commas left out).
std::string write_rtttl(const Melody& m, std::string_view name);

}  // namespace lid
