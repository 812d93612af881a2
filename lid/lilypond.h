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

// The major key the sheet music is written in: its tonic's pitch class (0 is C), how many
// sharps or flats its signature has, and whether they are flats.
struct SheetKey {
  int tonic = 0;
  int signs = 0;
  bool flats = false;
};
// The key with the fewest accidentals for the melody's notes (the writers of sheet music
// share it, so LilyPond and ABC agree).
SheetKey sheet_key(const Melody& m);

// The text as UTF-8: a byte that starts no UTF-8 character is the Latin-1 character of its
// value, as the editor reads typed bytes, so a file name in the old encoding still makes a
// title.
std::string utf8_text(std::string_view s);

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
