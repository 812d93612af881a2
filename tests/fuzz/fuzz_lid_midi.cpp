// The MIDI reader of tuergong-lid on any bytes: an accepted file gives a melody that the
// MIDI writer and reader keep exactly.
#include <cstdint>
#include <span>

#include "lid/midi.h"
#include "lid_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto r = lid::read_midi(std::span<const uint8_t>(data, size));
  lid_fuzz::check_result(r, lid::kEditorLines);
  if (r.melody) {
    const auto again = lid::read_midi(lid::write_midi(*r.melody));
    lid_fuzz::check(again.melody && *again.melody == *r.melody && again.warnings.empty());
  }
  return 0;
}
