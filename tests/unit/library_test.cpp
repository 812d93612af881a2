// The song library LIEDER/ as it is committed: 32 melodies that the editor's reader loads,
// each a door-gong length, each with its source, and the index inhalt.txt that lists
// exactly them with their figures and gong places; the places a musical check of the
// transcriptions found wrong stay right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/melody_file.h"
#include "model/store.h"
#include "model/tables.h"
#include "support/temp_drives.h"
#include "support/test_platform.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

const fs::path kLibrary = fs::path(TUERGONG_SOURCE_DIR) / "LIEDER";

struct Melody {
  int lines = 0;
  int r_ges = 0;
  long ms = 0;                    // playback: r_ges x (3 per line + the units of every length)
  std::vector<std::string> text;  // each line as the text form writes it: "Fis 1/4_V"
};

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
  const std::string s = read_text(p);
  return {s.begin(), s.end()};
}

std::vector<std::string> lid_names() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kLibrary))
    if (e.path().extension() == ".lid") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A comment field of a source, e.g. "# Gong-Platz: 3".
std::string source_field(const std::string& stem, const std::string& field) {
  std::istringstream text(read_text(kLibrary / "quellen" / (stem + ".txt")));
  const std::string key = "# " + field + ":";
  for (std::string line; std::getline(text, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const size_t start = line.find_first_not_of(' ', key.size());
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

// A short DOS name in lower case: up to 8 of a-z, 0-9 and _, then ".lid".
bool short_lower_lid_name(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot > 8 || name.substr(dot) != ".lid") return false;
  return std::all_of(name.begin(), name.begin() + static_cast<long>(dot), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '_';
  });
}

// The comment lines of a source joined into one text, so a phrase may cross a line break.
std::string source_comment(const std::string& stem) {
  std::istringstream text(read_text(kLibrary / "quellen" / (stem + ".txt")));
  std::string joined;
  for (std::string line; std::getline(text, line);)
    if (line.rfind("# ", 0) == 0) joined += line.substr(2) + " ";
  return joined;
}

// A name of the editor's tables without its padding: "C  _t" is C_t, "1/4 _V" is 1/4_V.
std::string without_blanks(std::string name) {
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

bool names_a_year_or_century(const std::string& s) {
  int digits = 0;
  for (unsigned char c : s)
    if ((digits = std::isdigit(c) ? digits + 1 : 0) == 4) return true;
  return s.find("Jahrhundert") != std::string::npos;
}

// Loads every melody of the library with the editor's reader from C:\LIEDER.
std::map<std::string, Melody> load_library() {
  TestPlatform platform;
  TempDrives drives;
  drives.make_dir("LIEDER");
  std::map<std::string, Melody> out;
  for (const auto& name : lid_names()) {
    drives.write_file("LIEDER/" + name, read_bytes(kLibrary / name));
    const std::string path = "C:\\LIEDER\\" + name;
    EXPECT_EQ(files::melody_load(path.c_str()), files::LoadResult::ok) << name;
    Melody m{model::zmax + 1, model::r_ges, 0, {}};
    long units = 0;
    for (int i = 0; i <= model::zmax; ++i) {
      units += model::zeit[model::la[i]];
      m.text.push_back(without_blanks(model::note_name(model::no[i])) + " " +
                       without_blanks(model::laenge_name(model::la[i])));
    }
    m.ms = static_cast<long>(model::r_ges) * (3L * m.lines + units);
    out[name] = m;
  }
  return out;
}

TEST(SongLibrary, ThirtyTwoMelodiesOfDoorGongLengthWithTheirSources) {
  const auto library = load_library();
  ASSERT_EQ(library.size(), 32u);
  std::set<std::string> sources;
  for (const auto& e : fs::directory_iterator(kLibrary / "quellen"))
    sources.insert(e.path().stem().string());
  for (const auto& [name, m] : library) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(short_lower_lid_name(name));
    const std::string stem = fs::path(name).stem().string();
    EXPECT_TRUE(sources.erase(stem)) << "no source";
    // The source names the title, and the composer or origin with a year or century.
    EXPECT_FALSE(source_field(stem, "Titel").empty());
    EXPECT_TRUE(names_a_year_or_century(source_field(stem, "Herkunft")));
    EXPECT_LE(m.lines, 225);
    EXPECT_GE(m.r_ges, 1);
    EXPECT_LE(m.r_ges, 50);
    // A door chime: the phrase is chosen so that none plays longer than 20 s.
    EXPECT_GE(m.ms, 5000);
    EXPECT_LE(m.ms, 20000);
  }
  EXPECT_TRUE(sources.empty()) << "a source without its melody: " << *sources.begin();
}

TEST(SongLibrary, IndexListsExactlyTheFilesWithTheirFiguresAndOnePlaceEach) {
  const auto library = load_library();
  std::istringstream index(read_text(kLibrary / "inhalt.txt"));
  std::set<int> places;
  std::set<std::string> listed;
  for (std::string line; std::getline(index, line);) {
    // "   12  sinf40.lid        41     10    7,9 s  Title – origin"
    int place = 0, lines = 0, speed = 0, seconds = 0, tenths = 0, end = 0;
    char file[16] = {};
    if (std::sscanf(line.c_str(), "%d %15s %d %d %d,%d s  %n", &place, file, &lines, &speed,
                    &seconds, &tenths, &end) != 6 ||
        end == 0)
      continue;
    const std::string name = file;
    SCOPED_TRACE(name);
    ASSERT_TRUE(library.count(name)) << "listed but not present";
    EXPECT_TRUE(listed.insert(name).second) << "listed twice";
    const Melody& mel = library.at(name);
    const std::string stem = fs::path(name).stem().string();
    EXPECT_EQ(place, std::stoi(source_field(stem, "Gong-Platz")));
    EXPECT_EQ(lines, mel.lines);
    EXPECT_EQ(speed, 16 - mel.r_ges);
    EXPECT_EQ(seconds * 10 + tenths,
              (mel.ms + 50) / 100);  // rounded, as tuergong-lid info shows it
    EXPECT_EQ(line.substr(static_cast<size_t>(end)),
              source_field(stem, "Titel") + " – " + source_field(stem, "Herkunft"));
    places.insert(place);
  }
  EXPECT_EQ(listed.size(), library.size());
  EXPECT_EQ(places.size(), 32u);
  EXPECT_EQ(*places.begin(), 0);
  EXPECT_EQ(*places.rbegin(), 31);
}

// The places where a musical check found the transcriptions wrong, each with the lines
// that are right from a line on (1 = the first line).
TEST(SongLibrary, CorrectedPlacesOfTheTranscriptionsStayRight) {
  struct Place {
    const char* file;
    int line;
    std::vector<std::string> text;
    const char* why;
  };
  const std::vector<Place> places = {
      {"braut.lid",
       1,
       {"F 1/2", "Ais 1/4_V", "Ais 1/8", "Ais 1/2_V", "Pause 1/4", "F 1/2"},
       "2/4 in doubled values: \"Treu-\" a half on the downbeat, both verses alike"},
      {"cancan.lid",
       1,
       {"C 1/2", "D 1/8", "F 1/8", "E 1/8", "D 1/8", "G 1/4"},
       "the strain opens with a note a whole 2/4 bar long"},
      {"cancan.lid",
       18,
       {"C 1/8", "C_h 1/8", "H 1/8", "A 1/8", "G 1/8", "F 1/8", "E 1/8", "D 1/8", "C 1/2"},
       "the first ending runs down to the strain's opening note, again a whole bar"},
      {"cancan.lid", 43, {"C 1/8", "G 1/8", "D 1/8", "E 1/8", "C 1/4"}, "the second ending"},
      {"sinf40.lid", 10, {"Ais_h 1/4", "Pause 1/4", "Ais_h 1/8"}, "the rest after the leap"},
      {"sinf40.lid", 32, {"A_h 1/4", "Pause 1/4", "A_h 1/8"}, "the rest after the leap"},
      {"grace.lid", 16, {"D_h 1", "Pause 1/4", "D 1/4"}, "the tied \"me\" struck once"},
      {"toccata.lid", 1, {"A_h 1/16", "G_h 1/16", "A_h 1"}, "the first statement at A5"},
      {"toccata.lid",
       12,
       {"A 1/16", "G 1/16", "A 1", "Pause 1/4", "E 1/16", "F 1/16", "Cis 1/16", "D 1"},
       "the second statement an octave lower, with its own figure"},
      {"toccata.lid", 21, {"A_t 1/16", "G_t 1/16", "A_t 1"}, "the third statement at A3"},
  };
  const auto library = load_library();
  for (const auto& p : places) {
    SCOPED_TRACE(std::string(p.file) + " from line " + std::to_string(p.line) + ": " + p.why);
    ASSERT_TRUE(library.count(p.file));
    const auto& text = library.at(p.file).text;
    ASSERT_LE(static_cast<size_t>(p.line - 1) + p.text.size(), text.size());
    const std::vector<std::string> got(
        text.begin() + p.line - 1, text.begin() + p.line - 1 + static_cast<long>(p.text.size()));
    EXPECT_EQ(got, p.text);
  }

  // Tempos as the editor's speed value (16 - r_ges).
  struct Tempo {
    const char* file;
    int slowest, fastest;
    const char* why;
  };
  const std::vector<Tempo> tempos = {
      {"elise.lid", 0, 2, "Poco moto: an eighth about 140 to 160 a minute"},
      {"bergkoen.lid", 11, 11, "a quarter here is Grieg's eighth at quarter = 138"},
      {"braut.lid", 4, 6, "a quarter here is Wagner's eighth, his quarter about 60 a minute"},
      {"schicks.lid", 8, 9, "Allegro con brio, half = 108: eighths nearer 140 ms than 230 ms"},
      {"largo.lid", -3, -3, "a Largo: the slowest speed at which the phrase stays within 20 s"},
      {"grace.lid", 3, 3, "a hymn, sung calmly"},
      {"auld.lid", 2, 2, "a song sung together, not hurried"},
      {"tanne.lid", 4, 4, "a carol in 3/4, not a waltz"},
      {"weihmann.lid", 5, 5, "a children's song in quarters"},
      {"marseil.lid", 4, 4, "a march, its dotted figures still clear"},
  };
  for (const auto& t : tempos) {
    SCOPED_TRACE(std::string(t.file) + ": " + t.why);
    ASSERT_TRUE(library.count(t.file));
    const int speed = 16 - library.at(t.file).r_ges;
    EXPECT_GE(speed, t.slowest);
    EXPECT_LE(speed, t.fastest);
  }

  // What the sources' comments say about the transcriptions.
  const std::vector<std::pair<const char*, const char*>> comments = {
      {"westmin", "ihr E läge als E_t im Tonumfang"},
      {"toccata", "die drei Aussagen der Oberstimme in Bachs Tonhöhe"},
      {"nacht", "eine Oktave unter der ersten Geige"},
      {"turk", "in den Takten 17 bis 24 wiederkehrt"},
      {"wiegen", "Die erste Hälfte der ersten Strophe"},
      {"august", "Die erste Hälfte der Strophe"},
      {"haensch", "Text Franz Wiedemann, um 1850 (gedruckt 1860)"},
      {"jingle", "Pierponts Druck von 1857"},
      {"sinf40", "Die Viertelpausen stehen wie im Original"},
  };
  // Grieg wrote the stage music in 1875 (op. 23); the suite that holds both pieces is of 1888.
  for (const char* stem : {"bergkoen", "morgenst"})
    EXPECT_EQ(source_field(stem, "Herkunft"),
              "Edvard Grieg, 1875 (Bühnenmusik zu Peer Gynt op. 23; Suite Nr. 1 op. 46, 1888)")
        << stem;
  for (const auto& [stem, phrase] : comments)
    EXPECT_NE(source_comment(stem).find(phrase), std::string::npos) << stem << ": " << phrase;
}

}  // namespace
