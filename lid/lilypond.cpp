#include "lid/lilypond.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "lid/program.h"
#include "lid/rtttl.h"
#include "lid/spelling.h"
#include "platform/console/cp437.h"

namespace lid {
namespace {

// The version of LilyPond the writer is tested with (Debian's 2.24).
constexpr const char* kVersion = "2.24.0";

// A major key: its tonic's pitch class, its LilyPond name, how many sharps or flats.
struct Key {
  int tonic;
  const char* name;
  int signs;
  bool flats;
};
constexpr std::array<Key, 12> kKeys = {{{0, "c", 0, false},
                                        {7, "g", 1, false},
                                        {5, "f", 1, true},
                                        {2, "d", 2, false},
                                        {10, "b", 2, true},
                                        {9, "a", 3, false},
                                        {3, "es", 3, true},
                                        {4, "e", 4, false},
                                        {8, "as", 4, true},
                                        {11, "h", 5, false},
                                        {1, "des", 5, true},
                                        {6, "fis", 6, false}}};

bool in_scale(const Key& k, int pitch_class) {
  const int step = (pitch_class - k.tonic + 12) % 12;
  return step == 0 || step == 2 || step == 4 || step == 5 || step == 7 || step == 9 || step == 11;
}

// The key in which the notes need the fewest accidentals; of equal ones the key of the
// note the melody ends on (a tune ends on its tonic), else the one with the fewest signs
// (listed in that order).
const Key& key_of(const Melody& m) {
  int last = -1;
  for (uint8_t n : m.no)
    if (n != 0) last = (n - 1) % 12;
  const Key* best = &kKeys[0];
  int best_cost = -1;
  for (const Key& k : kKeys) {
    int cost = 0;
    for (uint8_t n : m.no) cost += (n != 0 && !in_scale(k, (n - 1) % 12)) ? 1 : 0;
    cost = cost * 2 + (k.tonic == last ? 0 : 1);
    if (best_cost < 0 || cost < best_cost) best = &k, best_cost = cost;
  }
  return *best;
}

// The keys by their number of signs, -7 (seven flats) to 7, major and minor.
constexpr std::array<const char*, 15> kMajorKeys = {
    "ces", "ges", "des", "as", "es", "b", "f", "c", "g", "d", "a", "e", "h", "fis", "cis"};
constexpr std::array<const char*, 15> kMinorKeys = {
    "as", "es", "b", "f", "c", "g", "d", "a", "e", "h", "fis", "cis", "gis", "dis", "ais"};

// The letters C D E F G A H (0 to 6 as in spelling.h), and their pitch classes.
constexpr std::array<int, 7> kNatural = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<const char*, 7> kLetters = {"c", "d", "e", "f", "g", "a", "h"};

int floor_mod(int a, int n) { return ((a % n) + n) % n; }

// What a key signature does to a letter: sharps go on F C G D A E H in that order, flats on
// H E A D G C F.
int signature_alter(const KeySignature& key, int letter) {
  for (int i = 0; i < std::abs(key.fifths); ++i)
    if (kSharpOrder[static_cast<size_t>(key.fifths > 0 ? i : 6 - i)] == letter)
      return key.fifths > 0 ? 1 : -1;
  return 0;
}

// How a pitch class is written in a key: the key's own notes as its signature makes them;
// any other raised when the line goes on a semitone up, lowered when a semitone down; the
// leading tone of the key's minor (the raised fifth of the major, fis in B flat) raised;
// else raised on the way up, lowered on the way down, by the side of the key where the
// line stays. `toward`: the semitones to the next note of another pitch.
Spelling spelling(int pitch_class, const KeySignature& key, int toward) {
  for (int letter = 0; letter < 7; ++letter) {
    const int alter = signature_alter(key, letter);
    if (floor_mod(kNatural[static_cast<size_t>(letter)] + alter, 12) == pitch_class)
      return {letter, alter};
  }
  if (toward == 1) return kSharpSpelling[static_cast<size_t>(pitch_class)];
  if (toward == -1) return kFlatSpelling[static_cast<size_t>(pitch_class)];
  const int leading = floor_mod(4 * key.fifths + 4, 7);  // the major tonic's letter: 4 x fifths
  const int alter = signature_alter(key, leading) + 1;
  if (floor_mod(kNatural[static_cast<size_t>(leading)] + alter, 12) == pitch_class)
    return {leading, alter};
  const bool raised = toward > 0 || (toward == 0 && key.fifths >= 0);
  return (raised ? kSharpSpelling : kFlatSpelling)[static_cast<size_t>(pitch_class)];
}

// The key with the fewest accidentals as a signature, for sources that state none.
KeySignature signature_of(const Key& k) { return {k.flats ? -k.signs : k.signs, false}; }

// A melody that lies mostly in the low octave is written in the bass clef, or, when it
// also climbs above the middle G, in the treble clef an octave down.
const char* clef_of(const Melody& m) {
  int notes = 0, low = 0, highest = 0;
  for (uint8_t n : m.no) {
    if (n == 0) continue;
    ++notes;
    low += n <= 12 ? 1 : 0;
    highest = std::max<int>(highest, n);
  }
  if (low * 2 <= notes) return "treble";
  return highest <= 20 ? "bass" : "\"treble_8\"";
}

// The length of the UTF-8 character at the front of s, or 0 where none starts there: a
// lead byte with its continuation bytes, no overlong form, no surrogate, nothing above
// U+10FFFF.
size_t utf8_character(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  const size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  if (len == 0 || s.size() < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1 && lead == 0xE0) lo = 0xA0;
    if (k == 1 && lead == 0xED) hi = 0x9F;
    if (k == 1 && lead == 0xF0) lo = 0x90;
    if (k == 1 && lead == 0xF4) hi = 0x8F;
    if (c < lo || c > hi) return 0;
  }
  return len;
}

// The title as LilyPond reads it: UTF-8, quotes and backslashes escaped.
std::string escaped(std::string_view s) {
  std::string out;
  for (char c : utf8_text(s)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The pitch in LilyPond's absolute octaves: c is the low octave's C, c' the middle one;
// the octave is the letter's, so a his sounds as the C above it.
std::string pitch_of(int note, const KeySignature& key, int toward) {
  const int key_number = note + 47;  // note index 1, C_t, is MIDI key 48, LilyPond's c
  const Spelling sp = spelling(key_number % 12, key, toward);
  std::string name = kLetters[static_cast<size_t>(sp.letter)];
  if (sp.alter > 0) name += "is";
  if (sp.alter < 0)
    name = name == "h" ? "b" : name == "e" || name == "a" ? name + "s" : name + "es";
  const int octave = static_cast<int>(std::floor((key_number - sp.alter - 48) / 12.0));
  return name + std::string(static_cast<size_t>(std::max(octave, 0)), '\'') +
         std::string(static_cast<size_t>(std::max(-octave, 0)), ',');
}

// Where the line goes from each note: the semitones to the next note of another pitch, or,
// where none follows, an octave up or down as it came to this one; 0 where it never moves.
std::vector<int> directions(const Melody& m) {
  std::vector<int> toward(m.no.size(), 0);
  std::vector<size_t> waiting;  // notes whose next different pitch is still to come
  int came = 0, last = -1;
  for (size_t i = 0; i < m.no.size(); ++i) {
    const int note = m.no[i];
    if (note == 0) continue;
    std::erase_if(waiting, [&](size_t w) {
      if (m.no[w] == note) return false;
      toward[w] = note - m.no[w];
      return true;
    });
    if (last >= 0 && note != last) came = note > last ? 12 : -12;
    waiting.push_back(i);
    last = note;
  }
  for (size_t w : waiting) toward[w] = came;
  return toward;
}

std::string duration_of(int length) {
  return std::to_string(1 << (length / 2)) + (length % 2 == 0 ? "." : "");
}

// An upbeat's length as LilyPond's \partial takes it: "4", "8.", "16*5".
std::string partial_of(double units) {
  long n = std::lround(units / 1.25);  // in 1/128
  int d = 128;
  while (n % 2 == 0 && d > 1) n /= 2, d /= 2;
  if (n == 1) return std::to_string(d);
  if (n == 3 && d > 1) return std::to_string(d / 2) + ".";
  return std::to_string(d) + "*" + std::to_string(n);
}

}  // namespace

Sheet sheet_of(const ReadResult& read, const std::optional<Metre>& takt,
               const std::optional<KeySignature>& tonart) {
  Sheet sheet;
  sheet.metre = takt.value_or(read.metre.value_or(Metre{}));
  if (read.upbeat_units < 160.0 * sheet.metre.beats / sheet.metre.unit - 1e-6)
    sheet.upbeat_units = read.upbeat_units;
  sheet.key = tonart ? tonart : read.key;
  return sheet;
}

std::optional<KeySignature> key_named(std::string_view name) {
  std::string text(name);
  const size_t cut = text.find_first_of("- ");
  std::string tonic = text.substr(0, cut),
              mode = cut == std::string::npos ? "" : text.substr(cut + 1);
  if (tonic.empty()) return std::nullopt;
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  mode = lower(mode);
  bool minor = false;
  if (mode == "moll")
    minor = true;
  else if (mode.empty())
    minor = std::islower(static_cast<unsigned char>(tonic[0])) != 0;
  else if (mode != "dur")
    return std::nullopt;
  const auto& names = minor ? kMinorKeys : kMajorKeys;
  const auto at = std::find(names.begin(), names.end(), lower(tonic));
  if (at == names.end()) return std::nullopt;
  return KeySignature{static_cast<int>(at - names.begin()) - 7, minor};
}

std::string utf8_text(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t len = utf8_character(s.substr(i));
    if (len == 0) {
      platform::cp437::append_utf8(out, static_cast<unsigned char>(s[i++]));
      continue;
    }
    out += s.substr(i, len);
    i += len;
  }
  return out;
}

KeySignature sheet_signature(const Melody& m, const Sheet& sheet) {
  return sheet.key.value_or(signature_of(key_of(m)));
}
int signature_accidental(const KeySignature& key, int letter) {
  return signature_alter(key, letter);
}
Spelling spelt(int pitch_class, const KeySignature& key, int toward) {
  return spelling(pitch_class, key, toward);
}
std::vector<int> line_directions(const Melody& m) { return directions(m); }

std::string write_lilypond(const Melody& m, std::string_view title, const Sheet& sheet) {
  const KeySignature key = sheet_signature(m, sheet);
  const auto& key_names = key.minor ? kMinorKeys : kMajorKeys;
  const int key_index = key.fifths + 7;  // the tables run from seven flats to seven sharps
  std::string out = std::string("\\version \"") + kVersion + "\"\n\\language \"deutsch\"\n";
  out += "\\header {\n  title = \"" + escaped(title) + "\"\n  tagline = ##f\n}\n";
  out += "\\score {\n  {\n";
  out += std::string("    \\clef ") + clef_of(m) + "\n";
  out += std::string("    \\key ") + key_names[static_cast<size_t>(key_index)] +
         (key.minor ? " \\minor\n" : " \\major\n");
  out += "    \\time " + std::to_string(sheet.metre.beats) + "/" +
         std::to_string(sheet.metre.unit) + "\n";
  if (sheet.upbeat_units > 0) out += "    \\partial " + partial_of(sheet.upbeat_units) + "\n";
  // The tempo a player needs to play the melody as long as the gong, gaps included.
  out += "    \\tempo 4 = " + std::to_string(beat(m)) + "\n   ";
  const std::vector<int> toward = directions(m);
  for (size_t i = 0; i < m.no.size(); ++i) {
    out += ' ';
    out += (m.no[i] == 0 ? std::string("r") : pitch_of(m.no[i], key, toward[i])) +
           duration_of(m.la[i]);
    if (i % 8 == 7 && i + 1 < m.no.size()) out += "\n   ";
  }
  out += "\n    \\bar \"|.\"\n  }\n";
  // Values that cross a bar line are split there and tied, as a musician writes them.
  out +=
      "  \\layout {\n    \\context {\n      \\Voice\n"
      "      \\remove Note_heads_engraver\n      \\consists Completion_heads_engraver\n"
      "      \\remove Rest_engraver\n      \\consists Completion_rest_engraver\n"
      "    }\n  }\n}\n";
  return out;
}

Engraved engrave(const std::string& ly, Engraving kind) {
  Engraved result;
  const auto program = on_path("lilypond");
  if (!program) {
    result.not_installed = true;
    return result;
  }
  const TempFolder dir;
  if (!dir.made()) {
    result.error = "kein temporärer Ordner für lilypond (TMPDIR prüfen)";
    return result;
  }
  {
    std::string text = ly;
    // A PNG is one picture: the whole piece on one page that is as long as it needs.
    if (kind == Engraving::png) text += "\\paper { page-breaking = #ly:one-page-breaking }\n";
    write_all(dir.path() / "noten.ly", text);
  }
  const std::string out_base = (dir.path() / "noten").string();
  const std::string in = (dir.path() / "noten.ly").string();
  const std::string log = (dir.path() / "lilypond.log").string();
  std::vector<std::string> args = {*program, "--loglevel=WARNING"};
  if (kind == Engraving::png) {
    args.insert(args.end(), {"--png", "-dresolution=150"});
  } else {
    args.push_back("--pdf");
  }
  args.insert(args.end(), {"-o", out_base, in});
  if (!run_program(args, log)) {
    result.error = "lilypond meldet:\n" + read_all(log);
    return result;
  }
  const auto made = dir.path() / (kind == Engraving::png ? "noten.png" : "noten.pdf");
  std::error_code ec;
  if (std::filesystem::exists(made, ec)) {
    const std::string bytes = read_all(made);
    result.file = std::vector<uint8_t>(bytes.begin(), bytes.end());
  } else {
    result.error = "lilypond hat keine Datei gemacht:\n" + read_all(log);
  }
  return result;
}

}  // namespace lid
