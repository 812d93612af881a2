// From notes of the outside world to the gong's lines: every length to the nearest of
// the gong's ten, every pitch by whole octaves into its three octaves, at most as many
// lines as the editor holds, at the tempo that lasts as long as the source. Each kind of
// approximation becomes a warning.
#pragma once
#include <array>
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
// lines of `units` duration units in all. Halfway between two tempos, the slower.
int16_t true_tempo(double source_ms, long units, size_t lines);
// "12,3 s".
std::string seconds(double ms);

// The notes a reader keeps: the first `limit` (more than a melody can hold), and of the
// rest only how many there are and their pitches (for the octave shift). A hostile file
// of millions of notes costs no more memory than a melody.
class CollectedNotes {
 public:
  explicit CollectedNotes(size_t limit = kEditorLines + 1) : limit_(limit) {}
  void add(const SourceNote& n);
  const std::vector<SourceNote>& kept() const { return kept_; }
  size_t total() const { return kept_.size() + beyond_; }
  bool empty() const { return total() == 0; }
  // How many notes of each MIDI key there were (pauses and keys beyond 255 are not counted).
  const std::array<size_t, 256>& pitches() const { return pitches_; }
  // The reader itself kept back notes it knows nothing of: a cut counts "at least".
  void set_incomplete() { incomplete_ = true; }
  bool incomplete() const { return incomplete_; }

 private:
  size_t limit_;
  std::vector<SourceNote> kept_;
  size_t beyond_ = 0;
  std::array<size_t, 256> pitches_{};
  bool incomplete_ = false;
};

// The lines for these notes, with a warning for the lengths rounded, the octave shift that
// fits the most notes (and the notes that still had to move on their own), and the cut at
// `max_lines`. The tempo is the true one of the lines kept, said in a note.
ReadResult assemble(const CollectedNotes& notes, int max_lines);
ReadResult assemble(const std::vector<SourceNote>& notes, int max_lines);

}  // namespace lid
