// ABC written: the tune's text for small melodies (bars, ties, accidentals, rests, the
// header), and every melody of the tests and of the song library read back through
// abc2midi with the same notes and lengths, and typeset by abcm2ps without an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lid/abc.h"
#include "lid/abc_writer.h"
#include "lid/formats.h"
#include "lid/program.h"
#include "melodies.h"

using namespace lid;
using lid_test::melody;

namespace {

// The tune's lines after the header's K: line.
std::string body_of(const std::string& abc) {
  const size_t k = abc.find("\nK:");
  return k == std::string::npos ? abc : abc.substr(abc.find('\n', k + 1) + 1);
}

Sheet sheet_of(Metre metre, double upbeat_units = 0,
               std::optional<KeySignature> key = std::nullopt) {
  Sheet s;
  s.metre = metre;
  s.upbeat_units = upbeat_units;
  s.key = key;
  return s;
}

}  // namespace

TEST(AbcWriter, WritesBarsTiesAccidentalsAndRests) {
  struct Case {
    const char* what;
    Melody m;
    Sheet sheet;
    const char* body;
  };
  // Lengths: 1 whole, 3 half, 5 quarter, 4 dotted quarter, 7 eighth, 9 sixteenth, 8 dotted
  // sixteenth. Notes: 13 the middle C, 1 the low C, 25 the high C.
  const Case cases[] = {
      {"quarters in the three octaves",
       melody(16, {1, 13, 25, 0}, {5, 5, 5, 5}),
       {},
       "C,2 C2 c2 z2 |]\n"},
      {"a half across the bar line is tied",
       melody(16, {13, 15, 17, 18}, {4, 4, 3, 3}),
       {},
       "C3 D3 E2- | E2 F4 |]\n"},
      {"short notes beamed within a beat, not across it",
       melody(16, {13, 15, 17, 18, 20}, {7, 7, 9, 9, 7}), sheet_of({3, 4}), "CD E/2F/2G |]\n"},
      {"in G major: an accidental holds for its bar at its pitch, the next bar starts anew; "
       "after a natural, the sharp of another octave is written out",
       melody(16, {19, 18, 19, 19, 13, 15, 17, 18, 7, 22, 24, 13},
              {3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}),
       {},
       "F4 =F2 ^F2 | F2 C2 D2 E2 | =F2 ^F,2 A2 B2 | C2 |]\n"},
      {"a dotted sixteenth, a whole in 3/8, a rest of a whole split at the bars",
       melody(16, {13, 0}, {8, 1}), sheet_of({3, 8}), "C3/4 z2 z/4 | z3 | z2 z3/4 |]\n"},
      {"an upbeat of a quarter is a short first bar",
       melody(16, {20, 25, 24, 22, 20}, {5, 5, 5, 5, 5}), sheet_of({}, 40),
       "G2 | c2 B2 A2 G2 |]\n"},
      {"G minor as the source states it: the leading tone raised, the sixth lowered",
       melody(16, {20, 19, 20, 16, 15}, {5, 5, 5, 5, 5}), sheet_of({}, 0, KeySignature{-2, true}),
       "G2 ^F2 G2 E2 | D2 |]\n"},
      {"an exactly full last bar ends with the final bar line",
       melody(16, {13}, {1}),
       {},
       "C8 |]\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of(write_abc(c.m, "x", c.sheet)), c.body) << c.what;
}

TEST(AbcWriter, WritesTheHeaderWithTheSheetMusicsKeyAndTempo) {
  const std::string abc = write_abc(melody(16, {15, 19, 22, 26, 27}, {5, 5, 5, 5, 5}),
                                    "M\xE4rchen 100% \\", sheet_of({6, 8}));
  EXPECT_EQ(abc.substr(0, abc.find("\nK:") + 5),
            "X:1\nT:M\xC3\xA4rchen 100\\% \\\\\nM:6/8\nL:1/8\nQ:1/4=87\nK:D\n");
  // D major: F sharp and C sharp are in the signature and need no sign.
  EXPECT_EQ(body_of(abc), "D2 F2 A2 | c2 d2 |]\n");
  // A key the source states, minor included.
  EXPECT_NE(
      write_abc(melody(16, {22}, {5}), "x", sheet_of({}, 0, KeySignature{3, true})).find("K:F#m\n"),
      std::string::npos);
  // B flat: F major, spelt with flats.
  EXPECT_NE(write_abc(melody(16, {18, 22, 23, 25}, {5, 5, 5, 5}), "x").find("K:F\nF2 A2 B2 c2 |]"),
            std::string::npos);
}

TEST(AbcWriter, SaysWhereEachLineStarts) {
  std::vector<size_t> starts;
  const std::string abc = write_abc(melody(16, {13, 0, 15}, {4, 1, 5}), "x", {}, &starts);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(abc.substr(starts[0], 3), "C3 ");
  EXPECT_EQ(body_of(abc), "C3 z4 z | z3 D2 |]\n");  // the rest cut by the bar line
  EXPECT_EQ(abc.substr(starts[1], 5), "z4 z ");
  EXPECT_EQ(abc.substr(starts[2], 2), "D2");
}

// Read back as a user would: the .abc through abc2midi into the MIDI reader. The songs of
// the library, as melodies of the world: MIDI, and so ABC read through it, knows no two
// rests in a row and no silence before the first note.
TEST(AbcWriter, ReadsBackThroughAbc2midiWithTheSameNotesAndLengths) {
  if (!on_path("abc2midi")) GTEST_SKIP() << "abc2midi (Debian package abcmidi) not installed";
  std::vector<std::pair<std::string, Melody>> melodies;
  const std::filesystem::path library = std::string(LID_TEST_DATA) + "/../../../LIEDER";
  for (const auto& entry : std::filesystem::directory_iterator(library)) {
    if (entry.path().extension() != ".lid") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const ReadResult r = read_lid(bytes);
    ASSERT_TRUE(r.melody) << entry.path();
    melodies.emplace_back(entry.path().filename().string(), *r.melody);
  }
  ASSERT_GE(melodies.size(), 32u);
  const auto typesetter = on_path("abcm2ps");
  for (const auto& [what, m] : melodies) {
    const std::string abc = write_abc(m, what);
    const ReadResult back = read_abc(abc, {}, {});
    ASSERT_TRUE(back.melody) << what << ": " << back.error.text << "\n" << abc;
    EXPECT_EQ(back.melody->no, m.no) << what << "\n" << abc;
    EXPECT_EQ(back.melody->la, m.la) << what << "\n" << abc;
    EXPECT_NEAR(back.melody->r_ges, m.r_ges, 1) << what;
    if (!typesetter) continue;
    const TempFolder dir;
    std::ofstream(dir.path() / "tune.abc") << abc;
    EXPECT_TRUE(run_program(
        {*typesetter, "-O", (dir.path() / "tune.ps").string(), (dir.path() / "tune.abc").string()},
        (dir.path() / "log").string()))
        << what << ": " << read_all(dir.path() / "log");
  }
}
