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
#include "lid/spelling.h"

namespace lid {

// The sheet of a source as it was read, with a time signature or a key the user gave in
// place of the source's (an upbeat stays while it is shorter than a bar).
Sheet sheet_of(const ReadResult& read, const std::optional<Metre>& takt = {},
               const std::optional<KeySignature>& tonart = {});

// A key by its German name: "G-Dur", "fis-Moll", "Es" (major), "e" (minor); nothing for
// a name that is no key of at most seven signs.
std::optional<KeySignature> key_named(std::string_view name);

// In the sheet's time signature, upbeat and key, the clef that suits the melody's range;
// the notes outside the key raised where the line rises and lowered where it falls (a
// minor key's leading tone always raised).
std::string write_lilypond(const Melody& m, std::string_view title, const Sheet& sheet = {});
// What the writers of sheet music share, so that LilyPond and ABC write a melody alike:
// the key signature (the sheet's, else the key with the fewest accidentals for the notes),
// what a signature does to a letter (0 to 6, C to B: +1 sharp, -1 flat, 0), how a pitch
// class is spelt in a key where the line goes `toward` semitones on, and those steps for
// every line of a melody (0 where it never moves).
KeySignature sheet_signature(const Melody& m, const Sheet& sheet);
int signature_accidental(const KeySignature& key, int letter);
Spelling spelt(int pitch_class, const KeySignature& key, int toward);
std::vector<int> line_directions(const Melody& m);

// The text as UTF-8: a byte that starts no UTF-8 character is the Latin-1 character of its
// value, as the editor reads typed bytes, so a file name in the old encoding still makes a
// title.
std::string utf8_text(std::string_view s);

enum class Engraving { pdf, png };

struct Engraved {
  std::optional<std::vector<uint8_t>> file;  // the PDF or PNG
  bool not_installed = false;                // no lilypond on the PATH
  std::string error;                         // lilypond's own message when it failed
};

// Runs lilypond on the text in a temporary folder of its own.
Engraved engrave(const std::string& ly, Engraving kind);

}  // namespace lid
