#include "lid/abc_writer.h"

#include <array>
#include <numeric>

#include "lid/lilypond.h"
#include "lid/rtttl.h"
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

// The letters C D E F G A B, and where each pitch class stands among them with its
// accidental (+1 sharp, -1 flat) when the key is written with sharps or with flats.
struct Spelling {
  int letter;
  int alter;
};
constexpr std::array<Spelling, 12> kSharpSpelling = {{{0, 0},
                                                      {0, 1},
                                                      {1, 0},
                                                      {1, 1},
                                                      {2, 0},
                                                      {3, 0},
                                                      {3, 1},
                                                      {4, 0},
                                                      {4, 1},
                                                      {5, 0},
                                                      {5, 1},
                                                      {6, 0}}};
constexpr std::array<Spelling, 12> kFlatSpelling = {{{0, 0},
                                                     {1, -1},
                                                     {1, 0},
                                                     {2, -1},
                                                     {2, 0},
                                                     {3, 0},
                                                     {4, -1},
                                                     {4, 0},
                                                     {5, -1},
                                                     {5, 0},
                                                     {6, -1},
                                                     {6, 0}}};
constexpr std::array<char, 7> kLetters = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
// The order in which a signature takes its sharps (F C G D A E B); flats the other way.
constexpr std::array<int, 7> kSharpOrder = {3, 0, 4, 1, 5, 2, 6};

const char* key_name(const SheetKey& k) {
  constexpr std::array<const char*, 12> kNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                  "F#", "G",  "Ab", "A",  "Bb", "B"};
  return kNames[static_cast<size_t>(k.tonic)];
}

// The accidental each letter has by the key signature.
std::array<int, 7> signature_of(const SheetKey& k) {
  std::array<int, 7> alter{};
  for (int i = 0; i < k.signs; ++i) {
    const int letter =
        k.flats ? kSharpOrder[static_cast<size_t>(6 - i)] : kSharpOrder[static_cast<size_t>(i)];
    alter[static_cast<size_t>(letter)] = k.flats ? -1 : 1;
  }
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
  TuneText(const SheetKey& key, const Metre& metre)
      : key_(key),
        signature_(signature_of(key)),
        bar_(metre.beats * kWhole / metre.unit),
        beat_(kWhole / metre.unit) {
    new_bar();
  }

  void note(int no, int length) {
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
    const auto pc = static_cast<size_t>((no - 1) % 12);
    const int octave = (no - 1) / 12;  // 0 the low octave (C,), 1 the middle one (C), 2 (c)
    const Spelling s = (key_.flats ? kFlatSpelling : kSharpSpelling)[pc];
    const auto letter = static_cast<size_t>(s.letter);
    std::string out;
    auto& in_octave = in_octave_[letter][static_cast<size_t>(octave)];
    if (s.alter != in_octave || s.alter != in_letter_[letter])
      out += s.alter > 0 ? "^" : s.alter < 0 ? "_" : "=";
    in_octave = s.alter;
    in_letter_[letter] = s.alter;
    const char c = kLetters[letter];
    if (octave == 0) return out + c + ",";
    if (octave == 1) return out + c;
    return out + static_cast<char>(c - 'A' + 'a');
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

  SheetKey key_;
  std::array<int, 7> signature_;
  int bar_, beat_;
  int at_ = 0, bars_ = 0;
  bool last_short_ = false;
  std::array<int, 7> in_letter_{};
  std::array<std::array<int, 3>, 7> in_octave_{};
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

std::string write_abc(const Melody& m, std::string_view title, const Metre& metre,
                      std::vector<size_t>* line_starts) {
  const SheetKey key = sheet_key(m);
  std::string out = "X:1\nT:" + field_text(title) + "\n";
  out += "M:" + std::to_string(metre.beats) + "/" + std::to_string(metre.unit) + "\n";
  out += "L:1/" + std::to_string(kUnitNote) + "\n";
  // The tempo a player needs to play the melody as long as the gong, gaps included.
  out += "Q:1/4=" + std::to_string(beat(m)) + "\n";
  out += std::string("K:") + key_name(key) + "\n";
  TuneText tune(key, metre);
  for (size_t i = 0; i < m.no.size(); ++i) tune.note(m.no[i], length_of(m.la[i]));
  if (line_starts)
    for (const size_t at : tune.line_starts()) line_starts->push_back(out.size() + at);
  return out + tune.finish();
}

}  // namespace lid
