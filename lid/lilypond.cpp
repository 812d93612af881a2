#include "lid/lilypond.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lid/program.h"
#include "lid/rtttl.h"
#include "platform/console/cp437.h"

namespace lid {
namespace {

// The version of LilyPond the writer is tested with (Debian's 2.24).
constexpr const char* kVersion = "2.24.0";

constexpr std::array<const char*, 12> kSharpNames = {"c",   "cis", "d",   "dis", "e",   "f",
                                                     "fis", "g",   "gis", "a",   "ais", "h"};
constexpr std::array<const char*, 12> kFlatNames = {"c",   "des", "d",  "es", "e", "f",
                                                    "ges", "g",   "as", "a",  "b", "h"};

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

// The pitch in LilyPond's absolute octaves: c is the low octave's C, c' the middle one.
std::string pitch_of(int note, const Key& key) {
  const int octave = (note - 1) / 12;
  const auto& names = key.flats ? kFlatNames : kSharpNames;
  return std::string(names[(note - 1) % 12]) + std::string(static_cast<size_t>(octave), '\'');
}

std::string duration_of(int length) {
  return std::to_string(1 << (length / 2)) + (length % 2 == 0 ? "." : "");
}

}  // namespace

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

SheetKey sheet_key(const Melody& m) {
  const Key& k = key_of(m);
  return {k.tonic, k.signs, k.flats};
}

std::string write_lilypond(const Melody& m, std::string_view title, const Metre& metre) {
  const Key& key = key_of(m);
  std::string out = std::string("\\version \"") + kVersion + "\"\n\\language \"deutsch\"\n";
  out += "\\header {\n  title = \"" + escaped(title) + "\"\n  tagline = ##f\n}\n";
  out += "\\score {\n  {\n";
  out += std::string("    \\clef ") + clef_of(m) + "\n";
  out += std::string("    \\key ") + key.name + " \\major\n";
  out += "    \\time " + std::to_string(metre.beats) + "/" + std::to_string(metre.unit) + "\n";
  // The tempo a player needs to play the melody as long as the gong, gaps included.
  out += "    \\tempo 4 = " + std::to_string(beat(m)) + "\n   ";
  for (size_t i = 0; i < m.no.size(); ++i) {
    out += ' ';
    out += (m.no[i] == 0 ? std::string("r") : pitch_of(m.no[i], key)) + duration_of(m.la[i]);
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
    std::ofstream(dir.path() / "noten.ly", std::ios::binary) << text;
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
