// Standard MIDI files. Written: type 0, one track, a square lead, one tick per duration
// unit at a tempo of r_ges ms per unit, so each line (the gap, then the note) falls on
// whole ticks and reads back exactly. Read: types 0 and 1 with their tempo map, one track
// or channel, reduced to one voice and fitted to the gong.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lid/melody.h"

namespace lid {

struct MidiChoice {
  std::optional<int> track;    // 1-based, in the order of the file's tracks
  std::optional<int> channel;  // 1 to 16
};

ReadResult read_midi(std::span<const uint8_t> bytes, const MidiChoice& choice = {});
std::vector<uint8_t> write_midi(const Melody& m);

}  // namespace lid
