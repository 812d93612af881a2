// A gong answer from the wire: whatever the bytes, an answer found usable is taken over
// into a melody that keeps the store's invariants.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gong/gong_block.h"
#include "model/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(gong::kPuffer)) size = gong::kPuffer;
  const std::span<const uint8_t> antwort(data, size);
  model::store_clear();
  model::melodie_reset();
  if (!gong::brauchbar(antwort)) {
    if (model::zmax != 0 || model::no[0] != 19) std::abort();
    return 0;
  }
  gong::uebernahme(antwort);
  using namespace model;
  if (zmax < 0 || zmax > kZmaxGrenze || z != zmax || r_ges != data[0]) std::abort();
  for (int i = 0; i <= zmax; ++i)
    if (no[i] > 36 || la[i] > 9) std::abort();
  if (no[zmax + 1] != 0xFF) std::abort();
  return 0;
}
