// The melody the exchange benchmarks send: the editor's longest, every note and length
// in turn, at tempo 16.
#pragma once
#include <cstdint>

#include "model/store.h"

namespace bench {

inline void store_longest_melody(int lines) {
  model::store_clear();
  model::zmax = lines - 1;
  for (int i = 0; i < lines; ++i) {
    model::no[i] = static_cast<uint8_t>(1 + i % 36);
    model::la[i] = static_cast<uint8_t>(i % 10);
  }
  model::r_ges = 16;
}

}  // namespace bench
