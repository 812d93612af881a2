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
  double ms = 0;       // how long the source sounds it (the line's share of its duration)
  Message where;       // its position: line and column, or a text such as "Tick 480"
};

// The gong's length index nearest to `units` (of two equally near, the longer).
int nearest_length(double units);
// A length in the words of music: "1/32", "1/8." or "35/160".
std::string describe_units(double units);

// The note index of a MIDI key inside the gong's range, or nothing.
std::optional<int> note_index(int pitch);
// A MIDI key in the editor's names, "Fis"; outside the gong's range with the octaves it
// lies beyond it: "C_t-1" an octave below C_t, "E_h+2".
std::string key_name(int pitch);

// The tempo whose melody, the gap before every line included, lasts closest to `source_ms`:
// lines of `units` duration units in all.
int16_t true_tempo(double source_ms, long units, size_t lines);
// "12,3 s".
std::string seconds(double ms);

// The lines for these notes, with a warning for the lengths rounded, the octave shift that
// fits the most notes (and the notes that still had to move on their own), and the cut at
// `max_lines`. The tempo is the true one of the lines kept, said in a note.
ReadResult assemble(const std::vector<SourceNote>& notes, int max_lines);

}  // namespace lid
