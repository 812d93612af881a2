// The song library LIEDER/ as it is committed: 32 melodies that the editor's reader loads,
// each a door-gong length, each with its source, and the index inhalt.txt that lists
// exactly them with their figures and gong places.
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
  long ms = 0;  // playback: r_ges x (3 per line + the units of every length)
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
    Melody m{model::zmax + 1, model::r_ges, 0};
    long units = 0;
    for (int i = 0; i <= model::zmax; ++i) units += model::zeit[model::la[i]];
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
    EXPECT_GE(m.ms, 5000);
    EXPECT_LE(m.ms, 30000);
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

}  // namespace
