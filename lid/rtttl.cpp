#include "lid/rtttl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "lid/assemble.h"
#include "model/tables.h"

namespace lid {
namespace {

// The RTTTL defaults where the second section leaves a value out.
constexpr int kDefaultDuration = 4, kDefaultOctave = 6, kDefaultBeat = 63;
constexpr int kLongest = 1'000'000;  // any number above this is no duration, octave or beat

// Reads the text character by character and knows the line and column of each one.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  void skip_blanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) step();
  }
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return done() ? '\0' : s_[i_]; }
  char lower() const { return static_cast<char>(std::tolower(static_cast<unsigned char>(peek()))); }
  bool digit() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  void step() {
    if (done()) return;
    if (s_[i_] == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80) {
      ++column_;
    }
    ++i_;
  }
  // A whole number; nothing when there is no digit here or it is absurdly long.
  std::optional<int> number() {
    if (!digit()) return std::nullopt;
    long v = 0;
    while (digit()) {
      v = std::min<long>(v * 10 + (peek() - '0'), kLongest + 1L);
      step();
    }
    return static_cast<int>(v);
  }
  Message here() const { return {line_, column_, ""}; }
  ReadResult fail(std::string text) const { return refused(line_, column_, std::move(text)); }

 private:
  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1, column_ = 1;
};

// Semitones above C of the note letters, h being b as in German.
std::optional<int> semitone(char letter) {
  switch (letter) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
    case 'h':
      return 11;
    default:
      return std::nullopt;
  }
}

struct Defaults {
  int duration = kDefaultDuration;
  int octave = kDefaultOctave;
  int beat = kDefaultBeat;
};

std::optional<ReadResult> read_defaults(Cursor& c, Defaults& d, std::vector<Message>& warnings) {
  c.skip_blanks();
  while (c.peek() != ':') {
    if (c.done()) return c.fail("„:“ vor den Noten erwartet");
    const Message key_at = c.here();
    const char key = c.lower();
    if (!std::isalpha(static_cast<unsigned char>(c.peek())))
      return c.fail("Vorgabe d=, o= oder b= erwartet");
    c.step();
    c.skip_blanks();
    if (c.peek() != '=') return c.fail("„=“ erwartet");
    c.step();
    c.skip_blanks();
    const Message value_at = c.here();
    const auto v = c.number();
    if (!v) return c.fail("Zahl erwartet");
    if (key == 'd' && (*v < 1 || *v > kLongest))
      return refused(value_at.line, value_at.column, "Dauer ab 1 erwartet");
    if (key == 'o' && *v > 9)
      return refused(value_at.line, value_at.column, "Oktave 0 bis 9 erwartet");
    if (key == 'b' && (*v < 1 || *v > kLongest))
      return refused(value_at.line, value_at.column, "Schläge je Minute ab 1 erwartet");
    if (key == 'd')
      d.duration = *v;
    else if (key == 'o')
      d.octave = *v;
    else if (key == 'b')
      d.beat = *v;
    else
      warnings.push_back({key_at.line, key_at.column, "unbekannte Vorgabe übergangen"});
    c.skip_blanks();
    if (c.peek() == ',') {
      c.step();
      c.skip_blanks();
    } else if (c.peek() != ':') {
      return c.fail("„,“ oder „:“ erwartet");
    }
  }
  c.step();
  return std::nullopt;
}

}  // namespace

ReadResult read_rtttl(std::string_view text) {
  Cursor c(text);
  std::vector<Message> warnings;
  c.skip_blanks();
  while (!c.done() && c.peek() != ':') c.step();
  if (c.done()) return c.fail("„:“ nach dem Namen erwartet");
  c.step();
  Defaults d;
  if (auto bad = read_defaults(c, d, warnings)) return *bad;

  CollectedNotes notes;  // the whole text is checked, but only a melody's worth is kept
  c.skip_blanks();
  while (!c.done()) {
    SourceNote n;
    n.where = c.here();
    const Message duration_at = c.here();
    const auto duration = c.number();
    if (duration && (*duration < 1 || *duration > kLongest))
      return refused(duration_at.line, duration_at.column, "Dauer ab 1 erwartet");
    const char letter = c.lower();
    const auto tone = semitone(letter);
    if (!tone && letter != 'p') return c.fail("Note (c, d, e, f, g, a, b, h oder p) erwartet");
    c.step();
    int offset = 0;
    if (c.peek() == '#' || c.peek() == '_') {
      if (letter == 'p') return c.fail("Oktave, „.“ oder „,“ erwartet");
      offset = 1;
      c.step();
    }
    bool dotted = false;
    if (c.peek() == '.') dotted = true, c.step();
    int octave = d.octave;
    if (c.digit()) {
      octave = *c.number();
      if (octave > 9) return c.fail("Oktave 0 bis 9 erwartet");
    }
    if (c.peek() == '.' && !dotted) dotted = true, c.step();
    c.skip_blanks();
    if (!c.done() && c.peek() != ',') return c.fail("„,“ oder Ende erwartet");
    c.step();
    c.skip_blanks();
    n.units = 160.0 / duration.value_or(d.duration) * (dotted ? 1.5 : 1.0);
    // Octave 4 holds A = 440 Hz, MIDI key 69.
    if (letter != 'p') n.pitch = 12 * (octave + 1) + *tone + offset;
    notes.add(n);
  }
  if (notes.empty()) return c.fail("Note erwartet");

  const double exact = 1500.0 / d.beat;
  const auto r_ges =
      static_cast<int16_t>(std::clamp<long>(std::lround(exact), kTempoMin, kTempoMax));
  if (r_ges != exact) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "b=%d gibt %.2f ms je Einheit, gesetzt: Tempo %d", d.beat, exact,
                  speed_value(r_ges));
    warnings.push_back({0, 0, buf});
  }
  ReadResult r = assemble(notes, r_ges, kEditorLines);
  r.warnings.insert(r.warnings.begin(), warnings.begin(), warnings.end());
  return r;
}

namespace {

struct Sign {
  int duration;  // 1, 2, 4, 8 or 16
  bool dotted;
};
Sign sign_of(int length) { return {1 << (length / 2), length % 2 == 0}; }

constexpr std::array<const char*, 12> kLetters = {"c",  "c#", "d",  "d#", "e",  "f",
                                                  "f#", "g",  "g#", "a",  "a#", "b"};

template <typename T>
T most_common(const std::vector<T>& values, T fallback) {
  std::map<T, int> count;
  for (T v : values) ++count[v];
  T best = fallback;
  int best_count = 0;
  for (const auto& [v, n] : count)
    if (n > best_count) best = v, best_count = n;
  return best;
}

}  // namespace

std::string write_rtttl(const Melody& m, std::string_view name) {
  std::vector<int> durations, octaves;
  for (size_t i = 0; i < m.no.size(); ++i) {
    durations.push_back(sign_of(m.la[i]).duration);
    if (m.no[i] != 0) octaves.push_back(3 + (m.no[i] - 1) / 12);
  }
  const int d = most_common(durations, 4), o = most_common(octaves, 4);
  std::string out;
  for (char ch : name)
    if (ch != ':' && ch != ',' && ch != '\n') out += ch;
  out += ":d=" + std::to_string(d) + ",o=" + std::to_string(o) +
         ",b=" + std::to_string(std::lround(1500.0 / std::max<int16_t>(m.r_ges, 1))) + ":";
  for (size_t i = 0; i < m.no.size(); ++i) {
    if (i > 0) out += ',';
    const Sign s = sign_of(m.la[i]);
    if (s.duration != d) out += std::to_string(s.duration);
    if (m.no[i] == 0) {
      out += 'p';
    } else {
      out += kLetters[(m.no[i] - 1) % 12];
      const int octave = 3 + (m.no[i] - 1) / 12;
      if (octave != o) out += std::to_string(octave);
    }
    if (s.dotted) out += '.';
  }
  return out + "\n";
}

}  // namespace lid
