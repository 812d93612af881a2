// ABC tunes written: one tune (X:1) with the title, the time signature, the tempo that lasts
// as the gong does, and the key, the upbeat and the spelling of the sheet music (as the
// LilyPond writer has them), the notes in bars, values that cross a bar line split and tied.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "lid/melody.h"

namespace lid {

// With `line_starts`, also where each melody line's first note or rest stands in the text
// (a character offset), for a reader that marks the notes of a line.
std::string write_abc(const Melody& m, std::string_view title, const Sheet& sheet = {},
                      std::vector<size_t>* line_starts = nullptr);

}  // namespace lid
