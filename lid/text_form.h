// The text form of a melody (.txt): one line per melody line in the editor's own names
// ("Fis 1/4", "C_t 1/8_V", "Pause 1/16"), a line "Tempo V" with the speed value as the
// editor shows it (16 - r_ges), an optional "Zeile N" with the current line as the
// editor numbers it (z + 1); "#" starts a comment, blank lines are ignored.
#pragma once
#include <string>
#include <string_view>

#include "lid/melody.h"

namespace lid {

ReadResult read_text(std::string_view text);
std::string write_text(const Melody& m);

}  // namespace lid
