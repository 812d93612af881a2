/*
 * Reads RTTTL text into a melody and writes a melody as one ringtone. For reading, the text is cut
 * into ringtones, one is chosen, and a Cursor walks it once through name, defaults and notes. What
 * cannot be read ends the walk with a position, while tolerated deviations are gathered and become
 * warnings after the last note. Each note carries its length in units and in milliseconds, and
 * assemble makes the result from them. For writing, the commonest duration and octave become the
 * defaults, and beat spreads the gong's gaps, which the text does not hold, over the notes.
 */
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
  // first_line is the line of the file on which s begins, so positions in a later ringtone still
  // count from the top of the file. The cursor keeps a view, so the text must outlive it.
  Cursor(std::string_view s, int first_line)
      : s_(s),
        first_(s.find_first_not_of(" \t\r\n")),
        last_(s.find_last_not_of(" \t\r\n")),
        line_(first_line) {}
  // Blanks (spaces, tabs, line ends) are skipped; those between the parts are counted.
  void skip_blanks() {
    // The cast is needed: isspace and its relatives are undefined for a negative char, which a
    // byte of „ä“ is where char is signed.
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) {
      if (!edge()) ++blanks_;
      step();
    }
  }
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return done() ? '\0' : s_[i_]; }
  char lower() const { return static_cast<char>(std::tolower(static_cast<unsigned char>(peek()))); }
  bool upper() const { return std::isupper(static_cast<unsigned char>(peek())) != 0; }
  bool digit() const { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  // The one place that moves i_, so line_ and column_ stay in step with it. At the end it does
  // nothing, which lets read_one step over a comma that may not be there.
  void step() {
    if (done()) return;
    if (s_[i_] == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<unsigned char>(s_[i_]) & 0xC0) != 0x80) {
      // Reached only for the first byte of a character: bytes of the form 10xxxxxx continue one in
      // UTF-8, so an ä of two bytes moves the column by one.
      ++column_;
    }
    ++i_;
  }
  // A whole number; nothing when there is no digit here or it is absurdly long.
  std::optional<int> number() {
    if (!digit()) return std::nullopt;
    long v = 0;
    while (digit()) {
      // Held at kLongest + 1, so a long run of digits is read to its end without overflow and
      // still fails the range checks: 99999999 gives 1000001.
      v = std::min<long>(v * 10 + (peek() - '0'), kLongest + 1L);
      step();
    }
    return static_cast<int>(v);
  }
  Message here() const { return {line_, column_, ""}; }
  ReadResult fail(std::string text) const { return refused(line_, column_, std::move(text)); }
  // What stands here, for a message: „x“, or the end.
  std::string found() const {
    if (done()) return "das Ende";
    // Takes the bytes that continue a UTF-8 character too, so that a message does not quote half
    // of one.
    size_t n = 1;
    while (i_ + n < s_.size() && (static_cast<unsigned char>(s_[i_ + n]) & 0xC0) == 0x80) ++n;
    return "„" + std::string(s_.substr(i_, n)) + "“";
  }
  int blanks() const { return blanks_; }
  // The letters from here on, when a separator (or the end) follows them.
  std::string word() const {
    // Looks ahead without moving. "SS," gives "SS", while "x6" gives nothing because a digit
    // follows the letter.
    size_t end = i_;
    while (end < s_.size() && std::isalpha(static_cast<unsigned char>(s_[end]))) ++end;
    const size_t after = s_.find_first_not_of(" \t\r\n", end);
    if (after != std::string_view::npos && s_[after] != ',') return "";
    return std::string(s_.substr(i_, end - i_));
  }

 private:
  // Blanks before the first and after the last part are no tolerance.
  bool edge() const { return first_ > i_ || last_ == std::string_view::npos || last_ < i_; }
  std::string_view s_;
  size_t first_, last_;  // the first and the last character that is no blank
  size_t i_ = 0;
  int line_ = 1, column_ = 1;
  int blanks_ = 0;
};

// Semitones above C of the note letters, h being b as in German.
std::optional<int> semitone(char letter) {
  // Expects a small letter. A p gives nothing as well, so the caller has to tell a rest from a
  // wrong letter itself.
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

// What the reader took that the format does not have, each kind with its places.
struct Tolerated {
  // Kept apart by kind until the notes are read, so that many flats make one warning. The places
  // in not_notes carry the word as their text, those of the other kinds have none.
  std::vector<Message> flats, sharps_first, upper, not_notes;
};

// Starts behind the first colon and, on success, leaves the cursor behind the second. An empty
// result means success; a value is the refusal to hand on. An empty section leaves d as it was,
// and a comma right before the colon is accepted.
std::optional<ReadResult> read_defaults(Cursor& c, Defaults& d, std::vector<Message>& warnings,
                                        Tolerated& t) {
  c.skip_blanks();
  while (c.peek() != ':') {
    // At the end peek gives '\0', which is not a colon, so the loop is entered once more and a
    // missing colon gets its own message.
    if (c.done()) return c.fail("„:“ vor den Noten erwartet: die Vorgaben enden mit einem „:“");
    const Message key_at = c.here();
    if (c.upper()) t.upper.push_back(c.here());
    const char key = c.lower();
    if (!std::isalpha(static_cast<unsigned char>(c.peek())))
      return c.fail("Vorgabe d=, o= oder b= erwartet, nicht " + c.found());
    c.step();
    c.skip_blanks();
    if (c.peek() != '=')
      return c.fail("„=“ nach dem Namen der Vorgabe erwartet, nicht " + c.found());
    c.step();
    c.skip_blanks();
    // Taken before the number is read, because the cursor stands behind it by the time the range
    // is checked.
    const Message value_at = c.here();
    // An unknown key needs a number too, or the text is refused; with one it is passed over with a
    // warning.
    const auto v = c.number();
    if (!v) return c.fail("Zahl erwartet, nicht " + c.found());
    if (key == 'd' && (*v < 1 || *v > kLongest))
      return refused(value_at.line, value_at.column, "Dauer ab 1 erwartet (4 ist die Viertel)");
    // No lower bound is needed: number reads digits alone, so a minus sign has been refused above.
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
      return c.fail("„,“ vor der nächsten Vorgabe oder „:“ vor den Noten erwartet, nicht " +
                    c.found());
    }
  }
  c.step();
  return std::nullopt;
}

// One ringtone of a file: its name and its text from the line it starts on.
struct Ringtone {
  std::string name;
  // A view into the text given to read_rtttl, valid as long as that is.
  std::string_view text;
  int line = 1;
};

std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1));
}

// A file may hold several ringtones, one after another: a line with a colon after a
// ringtone's notes have begun starts the next.
std::vector<Ringtone> ringtones_of(std::string_view text) {
  std::vector<Ringtone> all;
  size_t start = 0, pos = 0;
  int line = 1, start_line = 1, colons = 0;
  while (pos <= text.size()) {
    const size_t nl = std::min(text.find('\n', pos), text.size());
    const std::string_view row = text.substr(pos, nl - pos);
    const auto in_row = static_cast<int>(std::count(row.begin(), row.end(), ':'));
    // Two colons must have gone by, so a ringtone with its parts on separate lines stays whole:
    // "A:", "d=4:", "c,e" count 1, 2 and 2, and a following "B:d=4:g" starts the next one.
    if (colons >= 2 && in_row > 0) {
      all.push_back({"", text.substr(start, pos - start), start_line});
      start = pos, start_line = line, colons = 0;
    }
    colons += in_row;
    pos = nl + 1;
    ++line;
  }
  // The last ringtone has no successor to close it. This also gives an empty text one entry, which
  // read_rtttl relies on when it takes the front.
  all.push_back({"", text.substr(start), start_line});
  for (Ringtone& r : all) r.name = trimmed(r.text.substr(0, r.text.find(':')));
  return all;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The places of one tolerance as one warning.
void tolerance(std::vector<Message>& warnings, std::vector<Message> places, const char* what) {
  if (places.empty()) return;
  // A copy, since the places are rewritten below and then moved away.
  const Message first = places.front();
  std::string text = what;
  // Two notes like #f give one warning at the first, ending in "(2 Mal)", with both places
  // attached. A single place gets its own detail instead, such as the word passed over, and no
  // list.
  if (places.size() > 1)
    text += " (" + std::to_string(places.size()) + " Mal)";
  else if (!first.text.empty())
    text += ": " + first.text;
  for (Message& m : places) m.text = m.text.empty() ? what : std::string(what) + ": " + m.text;
  warnings.push_back({first.line, first.column, text,
                      places.size() > 1 ? std::move(places) : std::vector<Message>{}});
}

ReadResult read_one(const Ringtone& tone) {
  Cursor c(tone.text, tone.line);
  std::vector<Message> warnings;
  Tolerated t;
  c.skip_blanks();
  while (!c.done() && c.peek() != ':') c.step();
  if (c.done())
    return c.fail("„:“ nach dem Namen erwartet: ein Klingelton ist NAME:VORGABEN:NOTEN");
  c.step();
  Defaults d;
  if (auto bad = read_defaults(c, d, warnings, t)) return *bad;

  CollectedNotes notes;  // the whole text is checked, but only a melody's worth is kept
  c.skip_blanks();
  // At b=120 a unit lasts 12.5 ms and a quarter 500 ms.
  const double ms_per_unit = 1500.0 / d.beat;  // a quarter (40 units) lasts 60000 / b ms
  while (!c.done()) {
    SourceNote n;
    n.where = c.here();
    const Message duration_at = c.here();
    const auto duration = c.number();
    if (duration && (*duration < 1 || *duration > kLongest))
      return refused(duration_at.line, duration_at.column,
                     "Dauer ab 1 erwartet (4 ist die Viertel)");
    int offset = 0;
    if (c.peek() == '#') {
      t.sharps_first.push_back(c.here());
      offset = 1;
      c.step();
    }
    const char letter = c.lower();
    const auto tone_of = semitone(letter);
    // A word that is no note (some phones' files hold marks of their own, "SS") is passed by.
    if (const std::string word = c.word();
        !duration && !offset && !tone_of && letter != 'p' && !word.empty()) {
      t.not_notes.push_back({n.where.line, n.where.column, "„" + word + "“"});
      // The word consists of single-byte letters, so one step for each letter reaches its end. The
      // step for the comma does nothing when the text ends here.
      for (size_t k = 0; k < word.size(); ++k) c.step();
      c.skip_blanks();
      c.step();  // the comma
      c.skip_blanks();
      continue;
    }
    // Noted after words have been passed by, so the capitals of "SS" are not reported as note
    // letters.
    if (c.upper()) t.upper.push_back(c.here());
    if (!tone_of && letter != 'p')
      return c.fail("Note (c, d, e, f, g, a, b, h oder p für die Pause) erwartet, nicht " +
                    c.found());
    if (letter == 'p' && offset) return c.fail("eine Pause hat kein „#“");
    c.step();
    if (c.peek() == '#' || c.peek() == '_') {
      if (letter == 'p')
        return c.fail("Oktave, „.“ oder „,“ nach der Pause erwartet, nicht " + c.found());
      if (offset) return c.fail("ein Kreuz je Note erwartet");
      offset = 1;
      c.step();
    } else if (letter != 'p' && !offset && c.lower() == 'b') {
      // The note letter has been consumed already, so in "bb" the first b is the note and the
      // second the flat. The pitch may cross into the octave below: cb in octave 4 is 60 - 1 = 59.
      t.flats.push_back(n.where);
      offset = -1;
      c.step();
    }
    bool dotted = false;
    // The dot may stand before the octave or after it, so 8c.6 and 8c6. are the same note. A
    // second dot is not consumed and fails the check for the comma.
    if (c.peek() == '.') dotted = true, c.step();
    int octave = d.octave;
    if (c.digit()) {
      octave = *c.number();
      if (octave > 9) return c.fail("Oktave 0 bis 9 erwartet");
    }
    if (c.peek() == '.' && !dotted) dotted = true, c.step();
    c.skip_blanks();
    if (!c.done() && c.peek() != ',')
      return c.fail("„,“ vor der nächsten Note oder das Ende erwartet, nicht " + c.found());
    // After the last note there may be a comma or none; either way the loop ends.
    c.step();
    c.skip_blanks();
    // A whole note has 160 units, so a dotted eighth has 160 / 8 * 1.5 = 30.
    n.units = 160.0 / duration.value_or(d.duration) * (dotted ? 1.5 : 1.0);
    n.ms = n.units * ms_per_unit;
    // Octave 4 holds A = 440 Hz, MIDI key 69.
    if (letter != 'p') n.pitch = 12 * (octave + 1) + *tone_of + offset;
    notes.add(n);
  }
  // Words passed by do not count, so a text with nothing else after the second colon is refused
  // too.
  if (notes.empty()) return c.fail("Note erwartet: nach dem zweiten „:“ folgen die Noten");

  tolerance(warnings, std::move(t.flats), "Be gelesen (db ist cis); RTTTL kennt nur Kreuze (c#)");
  tolerance(warnings, std::move(t.sharps_first), "Kreuz vor dem Buchstaben gelesen (#f ist f#)");
  tolerance(warnings, std::move(t.upper), "Großbuchstaben wie kleine gelesen");
  tolerance(warnings, std::move(t.not_notes), "ein Wort, das keine Note ist, übergangen");
  // The cursor counts these blanks without keeping their places, so the warning has no position.
  if (c.blanks() > 0) warnings.push_back({0, 0, "Leerraum zwischen den Teilen übergangen"});
  ReadResult r = assemble(notes, kEditorLines);
  // Goes in front, so that what was noticed while reading comes before what assemble reports.
  r.warnings.insert(r.warnings.begin(), warnings.begin(), warnings.end());
  return r;
}

}  // namespace

ReadResult read_rtttl(std::string_view text, const std::optional<std::string>& name) {
  const std::vector<Ringtone> tones = ringtones_of(text);
  const Ringtone* chosen = &tones.front();
  if (name) {
    chosen = nullptr;
    // Names are compared trimmed and in small letters. The loop runs on after a match, so of two
    // ringtones with the same name the later is taken.
    for (const Ringtone& t : tones)
      if (lowered(t.name) == lowered(trimmed(*name))) chosen = &t;
    if (!chosen) {
      std::string names;
      for (const Ringtone& t : tones) names += (names.empty() ? "„" : ", „") + t.name + "“";
      return refused(0, 0, "kein Klingelton „" + trimmed(*name) + "“; die Datei hält " + names);
    }
  }
  ReadResult r = read_one(*chosen);
  // A refusal goes out as it is. The remarks below are each put in front, so the one about several
  // ringtones ends up first.
  if (!r.melody) return r;
  if (text.find('\r') != std::string_view::npos)
    r.warnings.insert(r.warnings.begin(), {0, 0, "Zeilenenden CR LF (Windows) gelesen"});
  if (tones.size() > 1 && !name)
    r.warnings.insert(r.warnings.begin(), {0, 0,
                                           "die Datei hält " + std::to_string(tones.size()) +
                                               " Klingeltöne; gelesen der erste, „" + chosen->name +
                                               "“ (--name wählt einen anderen)"});
  return r;
}

namespace {

struct Sign {
  int duration;  // 1, 2, 4, 8 or 16
  bool dotted;
};
// For lengths 1 to 9: odd ones are plain, even ones dotted. Length 5 gives 1 << 2, a quarter;
// length 4 gives the same quarter with a dot; length 9 gives 1 << 4, a sixteenth.
Sign sign_of(int length) { return {1 << (length / 2), length % 2 == 0}; }

// Indexed by semitones above C, with sharps alone because RTTTL has no flats.
constexpr std::array<const char*, 12> kLetters = {"c",  "c#", "d",  "d#", "e",  "f",
                                                  "f#", "g",  "g#", "a",  "a#", "b"};

template <typename T>
T most_common(const std::vector<T>& values, T fallback) {
  // The map runs from the smallest value up and a later one must be strictly more frequent, so a
  // tie goes to the smaller: 8, 4, 4, 8 gives 4. Without values the fallback stays, as for the
  // octaves of a melody of rests.
  std::map<T, int> count;
  for (T v : values) ++count[v];
  T best = fallback;
  int best_count = 0;
  for (const auto& [v, n] : count)
    if (n > best_count) best = v, best_count = n;
  return best;
}

}  // namespace

int beat(const Melody& m) {
  long units = 0;
  for (uint8_t l : m.la) units += model::zeit_units(l);
  const double lines = static_cast<double>(m.no.size());
  // At least 1, because it is divided by below.
  const double r_ges = std::max<int16_t>(m.r_ges, 1);
  // Four quarters at r_ges 16 last 16 * (160 + 3 * 4) = 2752 ms, and 1500 * 160 / 2752 = 87.2
  // gives b=87. The result is kept at 1 or more, since read_defaults refuses b=0.
  const double gong_ms = r_ges * (static_cast<double>(units) + kGap * lines);
  // Without units there is no share to scale by, and an empty melody would divide 0 by 0.
  if (units == 0) return static_cast<int>(std::lround(1500.0 / r_ges));
  // The player's quarter lasts 60000 / b ms: the notes' units at 1500 / b ms each.
  return static_cast<int>(std::max(1L, std::lround(1500.0 * static_cast<double>(units) / gong_ms)));
}

std::string write_rtttl(const Melody& m, std::string_view name) {
  std::vector<int> durations, octaves;
  for (size_t i = 0; i < m.no.size(); ++i) {
    durations.push_back(sign_of(m.la[i]).duration);
    // Rests have no octave; counted here, each would be a vote for octave 3.
    if (m.no[i] != 0) octaves.push_back(3 + (m.no[i] - 1) / 12);
  }
  const int d = most_common(durations, 4), o = most_common(octaves, 4);
  std::string out;
  // A colon in the name would end it early and shift the parts behind it, and a line end would
  // break the single line.
  for (char ch : name)
    if (ch != ':' && ch != ',' && ch != '\n') out += ch;
  out +=
      ":d=" + std::to_string(d) + ",o=" + std::to_string(o) + ",b=" + std::to_string(beat(m)) + ":";
  for (size_t i = 0; i < m.no.size(); ++i) {
    if (i > 0) out += ',';
    const Sign s = sign_of(m.la[i]);
    // Left out where it equals the default, which the reader fills in again; the octave below is
    // treated the same way.
    if (s.duration != d) out += std::to_string(s.duration);
    if (m.no[i] == 0) {
      out += 'p';
    } else {
      // Note 22 is index 21 % 12 = 9, an a, in octave 3 + 21 / 12 = 4. With length 4 and the
      // defaults d=8 and o=5 it is written as "4a4.".
      out += kLetters[(m.no[i] - 1) % 12];
      const int octave = 3 + (m.no[i] - 1) / 12;
      if (octave != o) out += std::to_string(octave);
    }
    if (s.dotted) out += '.';
  }
  return out + "\n";
}

}  // namespace lid
