// How notes are spelt on a staff, for the writers of sheet music: a letter (C D E F G A B
// as 0 to 6) with an accidental (+1 a sharp, -1 a flat), each pitch class as written with
// sharps and as written with flats, and the order in which a key signature takes its sharps
// (F C G D A E B; its flats the other way round).
#pragma once
#include <array>

namespace lid {

struct Spelling {
  int letter = 0;
  int alter = 0;
};

inline constexpr std::array<Spelling, 12> kSharpSpelling = {{{0, 0},
                                                             {0, 1},
                                                             {1, 0},
                                                             {1, 1},
                                                             {2, 0},
                                                             {3, 0},
                                                             {3, 1},
                                                             {4, 0},
                                                             {4, 1},
                                                             {5, 0},
                                                             {5, 1},
                                                             {6, 0}}};
inline constexpr std::array<Spelling, 12> kFlatSpelling = {{{0, 0},
                                                            {1, -1},
                                                            {1, 0},
                                                            {2, -1},
                                                            {2, 0},
                                                            {3, 0},
                                                            {4, -1},
                                                            {4, 0},
                                                            {5, -1},
                                                            {5, 0},
                                                            {6, -1},
                                                            {6, 0}}};
inline constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

}  // namespace lid
