// Melodies that reach the corners of the format: one line, the editor's 225 lines,
// every note and every length, rests (first, last, several in a row), the slowest and
// the fastest tempo, a current line other than the first.
#pragma once
#include <string>
#include <vector>

#include "lid/melody.h"

namespace lid_test {

struct NamedMelody {
  std::string what;
  lid::Melody m;
};

inline lid::Melody melody(int16_t r_ges, std::vector<uint8_t> no, std::vector<uint8_t> la,
                          int16_t z = 0) {
  lid::Melody m;
  m.r_ges = r_ges;
  m.z = z;
  m.no = std::move(no);
  m.la = std::move(la);
  return m;
}

inline std::vector<NamedMelody> corner_melodies() {
  std::vector<NamedMelody> all;
  all.push_back({"the default melody", melody(16, {19}, {5})});
  lid::Melody every_note, every_length, longest;
  for (uint8_t n = 0; n < 37; ++n) every_note.no.push_back(n), every_note.la.push_back(n % 10);
  for (uint8_t l = 0; l < 10; ++l) every_length.no.push_back(13 + l), every_length.la.push_back(l);
  for (int i = 0; i < lid::kEditorLines; ++i)
    longest.no.push_back(static_cast<uint8_t>((i * 7) % 37)),
        longest.la.push_back(static_cast<uint8_t>((i * 3) % 10));
  every_note.r_ges = every_length.r_ges = longest.r_ges = 16;
  all.push_back({"every note", every_note});
  all.push_back({"every length", every_length});
  all.push_back({"225 lines", longest});
  all.push_back({"rests first, last and in a row",
                 melody(12, {0, 0, 13, 0, 0, 0, 25, 0, 0}, {9, 0, 5, 8, 1, 6, 3, 2, 7})});
  all.push_back({"only a rest", melody(16, {0}, {4})});
  all.push_back({"tempo 1, current line 3", melody(1, {1, 36, 0, 19}, {0, 9, 5, 4}, 2)});
  all.push_back({"tempo 50, current line last", melody(50, {36, 1, 0}, {9, 0, 9}, 2)});
  return all;
}

}  // namespace lid_test
