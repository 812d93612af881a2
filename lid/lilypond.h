// Sheet music through LilyPond: the .ly text (German note names, clef, key and time
// signature, the tempo, rests, dotted values; notes that cross a bar line are split and
// tied), and the PDF or PNG made from
// it by running lilypond.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lid/melody.h"

namespace lid {

// In the given time signature, the key with the fewest accidentals, the clef that suits
// the melody's range.
std::string write_lilypond(const Melody& m, std::string_view title, const Metre& metre = {});

enum class Engraving { pdf, png };

struct Engraved {
  std::optional<std::vector<uint8_t>> file;  // the PDF or PNG
  bool not_installed = false;                // no lilypond on the PATH
  std::string error;                         // lilypond's own message when it failed
};

// Runs lilypond on the text in a temporary folder of its own.
Engraved engrave(const std::string& ly, Engraving kind);

}  // namespace lid
