// Melodies for tests: lines of (note index, length index) put into the melody store.
#pragma once
#include <utility>
#include <vector>

namespace testing_support {

using Lines = std::vector<std::pair<int, int>>;

// Sets zmax, the lines and the tempo r_ges; the slots behind the lines keep what they held.
void store_melody(const Lines& lines, int tempo = 16);

}  // namespace testing_support
