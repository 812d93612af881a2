#include "lid/abc_writer.h"

#include <array>
#include <cmath>
#include <numeric>

#include "lid/lilypond.h"
#include "lid/rtttl.h"
#include "lid/spelling.h"
#include "model/tables.h"

namespace lid {
namespace {

// Lengths in 1/320 of a whole note: the editor's units (1/160) doubled, so that a beat of
// a 64th (the smallest note value a time signature may name) is a whole number too.
constexpr int kWhole = 320;
constexpr int kUnitNote = 8;                     // L:1/8, the tune's unit note length
constexpr int kUnitLength = kWhole / kUnitNote;  // 40
constexpr int kBarsPerLine = 4;

int length_of(int la) { return 2 * model::zeit_units(la); }

// The values a note can be written as, longest first: plain and dotted, down to the 64th
// (a piece cut off by a bar line can be as short as that).
constexpr std::array<int, 13> kValues = {480, 320, 240, 160, 120, 80, 60, 40, 30, 20, 15, 10, 5};

// The letters C D E F G A B; each pitch class among them is in spelling.h.
constexpr std::array<char, 7> kLetters = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};

// The key's name in a K: field: the major keys from seven flats to seven sharps, and the
// minor keys that share their signatures.
std::string key_name(const KeySignature& key) {
  constexpr std::array<const char*, 15> kMajor = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                  "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  constexpr std::array<const char*, 15> kMinor = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                                  "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
  const int index = key.fifths + 7;
  const auto at = static_cast<size_t>(index);
  return key.minor ? std::string(kMinor[at]) + "m" : std::string(kMajor[at]);
}

// The accidental each letter has by the key signature.
std::array<int, 7> signature_of(const KeySignature& key) {
  std::array<int, 7> alter{};
  for (int letter = 0; letter < 7; ++letter)
    alter[static_cast<size_t>(letter)] = signature_accidental(key, letter);
  return alter;
}

// "3/2" of the unit note length; nothing for one unit, "/2" for a half.
std::string abc_length(int length) {
  const int g = std::gcd(length, kUnitLength);
  const int num = length / g, den = kUnitLength / g;
  std::string s = num == 1 ? "" : std::to_string(num);
  if (den != 1) s.append("/").append(std::to_string(den));
  return s;
}

// Writes notes into bars. An accidental stays for the rest of its bar: at the same pitch
// in the same octave as ABC reads it by default, at the letter in every octave as some
// readers do; one is written wherever either reading would sound another note.
class TuneText {
 public:
  // upbeat: the length of a short first bar, 0 for a whole one.
  TuneText(const KeySignature& key, const Metre& metre, int upbeat)
      : key_(key),
        signature_(signature_of(key)),
        bar_(metre.beats * kWhole / metre.unit),
        beat_(kWhole / metre.unit) {
    new_bar();
    if (upbeat > 0 && upbeat < bar_) at_ = bar_ - upbeat;
  }

  // toward: the semitones to the next note of another pitch, which decides the spelling.
  void note(int no, int length, int toward) {
    toward_ = toward;
    line_starts_.push_back(std::string::npos);
    while (length > 0) {
      int piece = std::min(length, bar_ - at_);
      length -= piece;
      for (int value : kValues) {
        while (value <= piece) {
          piece -= value;
          write_value(no, value, piece > 0 || length > 0);
        }
      }
      if (at_ == bar_) end_bar();
    }
  }

  // Where each line's first piece starts in the text of the notes.
  const std::vector<size_t>& line_starts() const { return line_starts_; }

  std::string finish() {
    if (at_ == 0 && bars_ > 0) return text_ + "]\n";  // " |" becomes the final " |]"
    return text_ + " |]\n";
  }

 private:
  void write_value(int no, int value, bool tied) {
    if (at_ == 0 && bars_ > 0 && bars_ % kBarsPerLine == 0) text_ += '\n';
    // Short notes within one beat are beamed together, as a musician writes them.
    const bool short_note = no != 0 && value < 2 * kUnitLength;
    const bool beamed = short_note && last_short_ && at_ % beat_ != 0;
    if (!beamed && !text_.empty() && text_.back() != '\n') text_ += ' ';
    if (line_starts_.back() == std::string::npos) line_starts_.back() = text_.size();
    text_ += no == 0 ? std::string("z") : pitch(no);
    text_ += abc_length(value);
    if (tied && no != 0) text_ += '-';
    last_short_ = short_note;
    at_ += value;
  }

  std::string pitch(int no) {
    const int key_number = no + 47;  // note index 1, C_t, is MIDI key 48, the C below middle C
    const Spelling s = spelt(key_number % 12, key_, toward_);
    // The letter's octave: a B sharp is written in the octave below the C it sounds as.
    const int octave = (key_number - s.alter - 48 + 12) / 12 - 1;  // 0: C, (low), 1: C, 2: c
    const auto letter = static_cast<size_t>(s.letter);
    std::string out;
    const int octave_index = octave + 1;  // from the octave below the low one
    auto& in_octave = in_octave_[letter][static_cast<size_t>(octave_index)];
    if (s.alter != in_octave || s.alter != in_letter_[letter])
      out += s.alter > 0 ? "^" : s.alter < 0 ? "_" : "=";
    in_octave = s.alter;
    in_letter_[letter] = s.alter;
    const char c = kLetters[letter];
    if (octave >= 2) {
      const int above = octave - 2;
      return out + static_cast<char>(c - 'A' + 'a') + std::string(static_cast<size_t>(above), '\'');
    }
    const int below = 1 - octave;
    return out + c + std::string(static_cast<size_t>(below), ',');
  }

  void new_bar() {
    at_ = 0;
    last_short_ = false;
    for (size_t l = 0; l < 7; ++l) {
      in_letter_[l] = signature_[l];
      in_octave_[l].fill(signature_[l]);
    }
  }

  void end_bar() {
    ++bars_;
    text_ += " |";
    new_bar();
  }

  KeySignature key_;
  std::array<int, 7> signature_;
  int bar_, beat_;
  int at_ = 0, bars_ = 0, toward_ = 0;
  bool last_short_ = false;
  std::array<int, 7> in_letter_{};
  std::array<std::array<int, 5>, 7> in_octave_{};  // octaves -1 to 3
  std::string text_;
  std::vector<size_t> line_starts_;
};

// A header field's text: UTF-8 on one line, ABC's comment sign and escape character escaped.
std::string field_text(std::string_view s) {
  std::string out;
  for (char c : utf8_text(s)) {
    if (static_cast<unsigned char>(c) < 0x20) continue;
    if (c == '%' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string write_abc(const Melody& m, std::string_view title, const Sheet& sheet,
                      std::vector<size_t>* line_starts) {
  const KeySignature key = sheet_signature(m, sheet);
  const Metre& metre = sheet.metre;
  std::string out = "X:1\nT:" + field_text(title) + "\n";
  out += "M:" + std::to_string(metre.beats) + "/" + std::to_string(metre.unit) + "\n";
  out += "L:1/" + std::to_string(kUnitNote) + "\n";
  // The tempo a player needs to play the melody as long as the gong, gaps included.
  out += "Q:1/4=" + std::to_string(beat(m)) + "\n";
  out += "K:" + key_name(key) + "\n";
  // The upbeat in this writer's lengths, on the grid of its shortest value.
  const int upbeat = static_cast<int>(std::lround(sheet.upbeat_units * 2 / 5)) * 5;
  TuneText tune(key, metre, upbeat);
  const std::vector<int> toward = line_directions(m);
  for (size_t i = 0; i < m.no.size(); ++i) tune.note(m.no[i], length_of(m.la[i]), toward[i]);
  if (line_starts)
    for (const size_t at : tune.line_starts()) line_starts->push_back(out.size() + at);
  return out + tune.finish();
}

}  // namespace lid
