// From notes of the outside world to the gong's lines: every length to the nearest of
// the gong's ten, every pitch by whole octaves into its three octaves, at most as many
// lines as the editor holds. Each approximation becomes a warning.
#pragma once
#include <string>
#include <vector>

#include "lid/melody.h"

namespace lid {

inline constexpr int kPause = -1;

// One note or rest as a reader found it.
struct SourceNote {
  int pitch = kPause;  // MIDI key number (A4 = 440 Hz is 69), or kPause
  double units = 0;    // length in duration units (a whole note is 160)
  Message where;       // its position: line and column, or a text such as "Tick 480"
};

// The gong's length index nearest to `units` (of two equally near, the longer).
int nearest_length(double units);
// A length in the words of music: "1/32", "1/8." or "35/160".
std::string describe_units(double units);

// The note index of a MIDI key inside the gong's range, or nothing.
std::optional<int> note_index(int pitch);

// The lines for these notes at tempo r_ges, with a warning for every length rounded, the
// octave shift that fits the most notes (and every note that still had to move on its
// own), and the cut at `max_lines`.
ReadResult assemble(const std::vector<SourceNote>& notes, int16_t r_ges, int max_lines);

}  // namespace lid
