// What every format of the converter shares: the melody as a value, the editor's limits,
// and the messages a reader gives (a position where it has one).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/melody_file.h"
#include "model/store.h"

namespace lid {

using files::Melody;

// The editor adds no line beyond kEditorLines; its melody file reader takes kMaxLines.
inline constexpr int kEditorLines = model::kLineLimit + 1;
inline constexpr int kMaxLines = model::kZmaxLimit + 1;
inline constexpr int16_t kTempoMin = model::kFastestTempo;  // r_ges the editor can set
inline constexpr int16_t kTempoMax = model::kSlowestTempo;
inline constexpr int kGap = 3;  // duration units of silence before every line

// A warning or an error. line 0: the message has no line and column (it may name a
// position of its own, a MIDI tick for instance).
// A warning that sums up many of one kind carries them as its detail (shown on request).
struct Message {
  int line = 0;
  int column = 0;
  std::string text;
  std::vector<Message> detail;

  Message() = default;
  Message(int at_line, int at_column, std::string what, std::vector<Message> parts = {})
      : line(at_line), column(at_column), text(std::move(what)), detail(std::move(parts)) {}
};

// A time signature: beats over the beat's note value, 3/8 for instance.
struct Metre {
  int beats = 4;
  int unit = 4;
  bool operator==(const Metre&) const = default;
};

// A key signature: sharps (1 to 7) or flats (-1 to -7), major or minor.
struct KeySignature {
  int fifths = 0;
  bool minor = false;
  bool operator==(const KeySignature&) const = default;
};

// What sheet music takes from the source beyond the lines: the time signature, the length
// of a short first bar (an upbeat, in duration units; 0 for none) and the key signature
// (none: the key in which the notes need the fewest accidentals).
struct Sheet {
  Metre metre;
  double upbeat_units = 0;
  std::optional<KeySignature> key;
};

struct ReadResult {
  std::optional<Melody> melody;     // nothing when the input was refused
  Message error;                    // why, when refused
  std::vector<Message> warnings;    // every approximation made on the way, one line per kind
  std::vector<Message> notes;       // what the reader chose for the user (voice, tempo)
  std::optional<Metre> metre;       // the time signature of most of the source, where it has one
  double upbeat_units = 0;          // a short first bar (duration units), 0 where it is whole
  std::optional<KeySignature> key;  // the source's key signature, where it has one
};

inline ReadResult refused(int line, int column, std::string text) {
  ReadResult r;
  r.error = Message{line, column, std::move(text)};
  return r;
}

// A message as the converter prints it, one line without its end: "FILE:LINE:COLUMN: KIND:
// TEXT", or "FILE: KIND: TEXT" when it has no line. KIND: "Warnung", "Hinweis", "Fehler".
std::string message_line(const std::string& file, const Message& m, const char* kind);

// The editor's names without their padding blanks: "Fis", "C_t", "1/4_V".
std::string note_name(int index);
std::string length_name(int index);
// "1 Note", "3 Noten".
inline std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The speed value the editor shows for a tempo.
inline int speed_value(int16_t r_ges) { return 16 - r_ges; }

// Why a melody cannot be written for the editor, or nothing when it can: a tempo the
// editor cannot set, or more lines than its melody file takes.
std::optional<std::string> unwritable(const Melody& m);

}  // namespace lid
