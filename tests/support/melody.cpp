/*
 * Writes a test melody straight into the model's global arrays, zmax being the last line's index:
 * three lines give 2, none -1.
 */
#include "support/melody.h"

#include <cstdint>

#include "model/store.h"

namespace testing_support {

void store_melody(const Lines& lines, int tempo) {
  model::zmax = static_cast<int16_t>(lines.size() - 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    model::no[i] = static_cast<uint8_t>(lines[i].first);
    model::la[i] = static_cast<uint8_t>(lines[i].second);
  }
  model::r_ges = static_cast<int16_t>(tempo);
}

}  // namespace testing_support
