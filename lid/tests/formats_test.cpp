// The formats that keep a melody: the editor's file, the text form, MIDI and RTTTL
// written and read back; the text form's refusals with their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "lid/formats.h"
#include "lid/lilypond.h"
#include "lid/midi.h"
#include "lid/rtttl.h"
#include "lid/sound.h"
#include "lid/text_form.h"
#include "melodies.h"
#include "model/tables.h"

using namespace lid;
using lid_test::corner_melodies;
using lid_test::melody;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

// The files' bytes are compared rather than notes alone, so the tempo and the current line have to
// survive each way as well.
TEST(RoundTrip, LidTextLidAndLidMidiLidAreIdentical) {
  for (const auto& [what, m] : corner_melodies()) {
    const auto lid = files::image_of(m);
    const ReadResult from_lid = read_lid(lid);
    // ASSERT, not EXPECT, since the next line dereferences the melody; it ends the whole test, not
    // just this round of the loop.
    ASSERT_TRUE(from_lid.melody) << what;
    EXPECT_EQ(*from_lid.melody, m) << what;

    const ReadResult text = read_text(write_text(*from_lid.melody));
    ASSERT_TRUE(text.melody) << what << ": " << text.error.text;
    EXPECT_TRUE(text.warnings.empty()) << what;
    EXPECT_EQ(files::image_of(*text.melody), lid) << what;

    const ReadResult midi = read_midi(write_midi(m));
    ASSERT_TRUE(midi.melody) << what << ": " << midi.error.text;
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(midi.warnings.empty()) << what << ": " << midi.warnings.front().text;
    EXPECT_EQ(files::image_of(*midi.melody), lid) << what;
  }
}

// Compares notes, lengths and tempo separately instead of whole files, because RTTTL has no place
// for the current line. The defaults are tested along with it: a duration or octave the writer
// left out must be filled in by the reader.
TEST(RoundTrip, LidRtttlLidKeepsNotesAndLengths) {
  for (const auto& [what, m] : corner_melodies()) {
    const std::string text = write_rtttl(m, "Test");
    const ReadResult r = read_rtttl(text);
    ASSERT_TRUE(r.melody) << what << ": " << text << ": " << r.error.text;
    EXPECT_EQ(r.melody->no, m.no) << what << ": " << text;
    EXPECT_EQ(r.melody->la, m.la) << what << ": " << text;
    // b is a whole number, so a tempo comes back exactly where 1500 / b gives it back.
    EXPECT_NEAR(r.melody->r_ges, m.r_ges, 1) << what;
  }
}

TEST(TextForm, ReadsTheDocumentedExampleWithCommentsAndFreeBlanks) {
  const ReadResult r = read_text(
      "# Ode an die Freude – Ludwig van Beethoven, 1824 (9. Sinfonie, 4. Satz)\n"
      "Tempo 6\n"
      "\n"
      "  Zeile   2   # the second line is current\n"
      "Fis 1/4\n"
      "\tC_t   1/8_V\r\n"
      "Pause 1/16");
  ASSERT_TRUE(r.melody) << r.error.text;
  // Tempo 6 is r_ges 16 - 6 = 10, and Zeile 2 becomes the index 1. The example also covers a CR
  // LF, a tab, and a last line without a line end.
  EXPECT_EQ(*r.melody, melody(10, {19, 1, 0}, {5, 6, 9}, 1));
  // Writing gives the plain form: the comments and extra blanks are gone, and each line ends in a
  // line feed.
  EXPECT_EQ(write_text(*r.melody), "Tempo 6\nZeile 2\nFis 1/4\nC_t 1/8_V\nPause 1/16\n");
}

TEST(TextForm, RefusesWithLineColumnAndWhatWasExpected) {
  struct Case {
    const char* text;
    int line, column;
    const char* expected;  // part of the message
  };
  // Columns count characters, not bytes: in the line with Ä and ü the error is at column 8, where
  // counting bytes would give 9. A missing length is reported just behind the last character, so
  // "Fis" gives column 4. A Zeile number that is too high is reported where it stands, although
  // the number of melody lines is known only after the rest has been read.
  const Case cases[] = {
      {"Fis 1/4\n", 1, 1, "Tempo-Zeile erwartet"},
      {"Tempo 0\nFis 1/3\n", 2, 5, "Länge erwartet"},
      {"Tempo 0\n  Fiss 1/4\n", 2, 3, "Notenname erwartet"},
      {"Tempo 0\nC_T 1/4\n", 2, 1, "„C_T“"},
      {"Tempo 16\nFis 1/4\n", 1, 7, "Geschwindigkeit von -34 bis 15"},
      {"Tempo -35\n", 1, 7, "Geschwindigkeit"},
      {"Tempo x\n", 1, 7, "Geschwindigkeit"},
      {"Tempo 0\nFis 1/4\nTempo 1\n", 3, 1, "zweite Tempo-Zeile"},
      {"Tempo 0\nTempo 1\n", 2, 1, "zweite Tempo-Zeile"},
      {"Tempo 0\nFis 1/4 1/4\n", 2, 9, "Zeilenende"},
      {"Tempo 0\n Ä 1/4 ü 1/4 1/4\n", 2, 8, "Zeilenende"},
      {"Tempo 0\nFis\n", 2, 4, "Länge erwartet"},
      {"Tempo 0\n# ä\nÄ 1/4\n", 3, 1, "„Ä“"},
      {"Tempo 0\nZeile 3\nFis 1/4\nFis 1/4\n", 2, 7, "Zeilennummer 1 bis 2"},
      {"Tempo 0\nZeile 0\nFis 1/4\n", 2, 7, "Zeilennummer"},
      {"Tempo 0\n# nothing\n", 2, 1, "keine Melodiezeile"},
      {"# nothing\n", 1, 1, "Tempo-Zeile fehlt"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_text(c.text);
    EXPECT_FALSE(r.melody) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text << ": " << r.error.text;
    // Looks for a part of the message, so the words around it may change without breaking the
    // test.
    EXPECT_NE(r.error.text.find(c.expected), std::string::npos) << c.text << ": " << r.error.text;
  }
}

TEST(TextForm, TakesWhatTheEditorsReaderTakesAndWarnsAboveTheEditorsLimit) {
  auto lines = [](int n) {
    std::string s = "Tempo 0\n";
    for (int i = 0; i < n; ++i) s += "C 1/8\n";
    return s;
  };
  EXPECT_TRUE(read_text(lines(225)).warnings.empty());
  const ReadResult most = read_text(lines(254));
  ASSERT_TRUE(most.melody);
  ASSERT_EQ(most.warnings.size(), 1u);
  EXPECT_EQ(most.warnings[0].line, 227);  // the 226th melody line
  const ReadResult over = read_text(lines(255));
  EXPECT_FALSE(over.melody);
  EXPECT_EQ(over.error.line, 256);
}

TEST(LidFile, GoesThroughTheEditorsCheck) {
  // The smallest melody, and the pattern for the bad ones below: three numbers of two bytes with
  // the low byte first (z, zmax, tempo), then a note and a length. One line means zmax 0, so z = 1
  // is already behind it, and the tempo bytes 0, 1 make 256.
  EXPECT_TRUE(read_lid(std::vector<uint8_t>{0, 0, 0, 0, 16, 0, 19, 5}).melody);
  for (const std::vector<uint8_t>& bad :
       std::vector<std::vector<uint8_t>>{{0, 0, 0, 0, 16, 0, 19},      // one byte short
                                         {0, 0, 0, 0, 16, 0, 37, 5},   // note 37
                                         {0, 0, 0, 0, 16, 0, 19, 10},  // length 10
                                         {1, 0, 0, 0, 16, 0, 19, 5},   // z behind zmax
                                         {0, 0, 0, 0, 0, 1, 19, 5}})   // tempo 256
    EXPECT_FALSE(read_lid(bad).melody);
}

// unwritable gives a value when the tempo cannot be written. The limits 1 and 50 are the text
// form's Tempo 15 and -34, as Tempo is 16 - r_ges.
TEST(Writers, RefuseATempoTheEditorCannotSet) {
  EXPECT_FALSE(unwritable(melody(1, {19}, {5})));
  EXPECT_FALSE(unwritable(melody(50, {19}, {5})));
  EXPECT_TRUE(unwritable(melody(0, {19}, {5})));
  EXPECT_TRUE(unwritable(melody(51, {19}, {5})));
}

TEST(Formats, AreKnownByNameAndExtension) {
  // The extension counts in any case. A dot in a folder's name is no extension, and neither is the
  // one that starts a file name.
  EXPECT_EQ(format_of_path("a/B.LID"), Format::lid);
  EXPECT_EQ(format_of_path("x.midi"), Format::mid);
  EXPECT_EQ(format_of_path("dir.v2/noext"), std::nullopt);
  EXPECT_EQ(format_of_path(".txt"), std::nullopt);
  EXPECT_EQ(format_named("RTTTL"), Format::rtttl);
  EXPECT_FALSE(readable(Format::wav));
  EXPECT_EQ(bytes(write_text(melody(16, {19}, {5}))), bytes("Tempo 0\nFis 1/4\n"));
}

// The table wires each format to its own names, reader and writer: a name no other row
// claims, and a melody written through a row that reads it back as written.
TEST(Formats, EachRowHasItsOwnNamesAndReadsBackWhatItWrites) {
  std::set<std::string> names;
  const Melody m = melody(16, {19, 0, 24, 36}, {5, 4, 6, 1});
  for (const FormatRow& row : format_table()) {
    const std::string shown(extension_of(row.format));
    for (const std::string_view name : row.names) {
      if (name.empty()) continue;
      EXPECT_TRUE(names.insert(std::string(name)).second) << name << " names two formats";
      std::string upper(name);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(format_of_path("a/b." + upper), row.format) << name;
    }
    const std::vector<uint8_t> written = write_melody(row.format, m, "Lied");
    EXPECT_EQ(!written.empty(), row.write != nullptr) << shown;
    if (!row.write || !row.read) continue;
    const ReadResult back = read_melody(row.format, written);
    ASSERT_TRUE(back.melody) << shown << ": " << back.error.text;
    EXPECT_EQ(back.melody->no, m.no) << shown;
    EXPECT_EQ(back.melody->la, m.la) << shown;
  }
}

TEST(LilyPond, WritesGermanNamesTheTempoRestsAndDots) {
  // C_t, Fis, H_h, a rest and the two dotted lengths at the default tempo: 285 units and
  // 15 of gaps at 16 ms last as long as 285 units at 1500 / 89 ms.
  const std::string ly =
      write_lilypond(melody(16, {1, 19, 36, 0, 22}, {5, 4, 1, 9, 8}), "Ein \"Lied\"");
  // The units add up as 40 + 60 + 160 + 10 + 15 = 285. Notes 1, 19 and 36 lie in three octaves,
  // written with no mark, one and two. The quotes in the title must come out escaped, or they
  // would end the string early.
  for (const char* part :
       {"\\version \"2.24.0\"", "\\language \"deutsch\"", "title = \"Ein \\\"Lied\\\"\"",
        "\\tempo 4 = 89", " c4 fis'4. h''1 r16 a'16.\n", "\\time 4/4\n"})
    EXPECT_NE(ly.find(part), std::string::npos) << part << " in\n" << ly;
}

TEST(LilyPond, ChoosesTheKeyTheClefAndTakesTheTimeSignature) {
  struct Case {
    const char* what;
    lid::Melody m;
    // Left empty, it gives 4/4, as the first case expects.
    Metre metre;
    std::vector<const char*> parts;
  };
  // Notes count semitones from 1, so 13 is c' and 15 is d'. The names are German: note 23 is
  // written b, the B flat of English names. D and G major differ only in C, so without a C the
  // signs cannot decide between them and the last note does. The two low cases differ in their top
  // note, 20 against 30, which turns the bass clef into a treble clef an octave down.
  const Case cases[] = {
      {"C major: no signs",
       melody(16, {13, 15, 17, 18, 20}, {5, 5, 5, 5, 5}),
       {},
       {"\\key c \\major", "\\clef treble", "\\time 4/4"}},
      {"F sharp and C sharp: D major",
       melody(16, {15, 19, 22, 26, 27}, {5, 5, 5, 5, 5}),
       {3, 8},
       {"\\key d \\major", "\\time 3/8", " d'4 fis'4 a'4 cis''4 d''4"}},
      {"B flat: F major, spelt with flats",
       melody(16, {18, 22, 23, 25, 0}, {5, 5, 5, 5, 5}),
       {3, 4},
       {"\\key f \\major", "\\time 3/4", " f'4 a'4 b'4 c''4 r4"}},
      {"no C at all, ending on D: D major rather than G",
       melody(16, {19, 20, 22, 17, 15}, {5, 5, 5, 5, 5}),
       {},
       {"\\key d \\major"}},
      {"E flat, A flat, B flat: E flat major",
       melody(16, {16, 21, 23, 20}, {5, 5, 5, 5}),
       {},
       {"\\key es \\major", " es'4 as'4 b'4 g'4"}},
      {"low and below the middle G: bass clef",
       melody(16, {1, 5, 8, 13, 20}, {5, 5, 5, 5, 5}),
       {},
       {"\\clef bass", " c4 e4 g4 c'4 g'4"}},
      {"low but climbing high: treble an octave down",
       melody(16, {1, 5, 8, 30}, {5, 5, 5, 5}),
       {},
       {"\\clef \"treble_8\""}},
  };
  for (const Case& c : cases) {
    // The pieces are searched for one by one, so a case names only what it is about and leaves the
    // rest of the output open.
    const std::string ly = write_lilypond(c.m, "x", c.metre);
    for (const char* part : c.parts)
      EXPECT_NE(ly.find(part), std::string::npos) << c.what << ": " << part << " in\n" << ly;
  }
}

// A player of the written RTTTL or LilyPond tempo plays the notes as long as the gong plays
// the melody, gaps included, as close as a whole number of quarters per minute allows.
TEST(Writers, GiveATempoAtWhichAPlayerLastsAsLongAsTheGong) {
  for (const auto& [what, m] : corner_melodies()) {
    long units = 0;
    for (uint8_t l : m.la) units += model::zeit_units(l);
    // Without units there is no playing time to compare, and beat takes its separate path.
    if (units == 0) continue;
    const int b = beat(m);
    const double player_ms = units * 1500.0 / b;
    const double gong_ms = m.r_ges * (units + 3.0 * m.no.size());
    // Rounding moves b by at most 0.5, so the ratio of the times may be off by 0.5 / b. Quarters
    // at r_ges 16 need 87.2 and get 87: the ratio is 1.0024, within the 0.0057 allowed.
    EXPECT_NEAR(player_ms / gong_ms, 1.0, 0.5 / b + 1e-9) << what << ": b=" << b;
    // The comma before and the colon after are part of the search, so that b=87 is not found in
    // b=870.
    EXPECT_NE(write_rtttl(m, "x").find(",b=" + std::to_string(b) + ":"), std::string::npos) << what;
    EXPECT_NE(write_lilypond(m, "x").find("\\tempo 4 = " + std::to_string(b) + "\n"),
              std::string::npos)
        << what;
  }
}

// The note school's tempo table (pictures/notenschule.ly) says what the tool does: the
// quarter and the whole note with their gaps as the gong plays them, and the quarters per
// minute written for a melody of quarters.
TEST(Writers, AgreeWithTheNoteSchoolsTempoTable) {
  std::ifstream in(std::string(LID_TEST_DATA) + "/../../../pictures/notenschule.ly");
  const std::string ly{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Takes the text from the heading to the next closing brace, splits it at the quotes and keeps
  // the pieces that begin with a digit, which drops the heading and the blanks between cells. The
  // closing quote in the search keeps "Viertel" from matching "Viertel/Minute". A missing heading
  // gives no cells and fails the size checks below.
  auto column = [&](const std::string& heading) {
    std::vector<std::string> cells;
    const size_t at = ly.find("\\column { \\bold \"" + heading + "\"");
    if (at == std::string::npos) return cells;
    std::stringstream quoted(ly.substr(at, ly.find('}', at) - at));
    std::string cell;
    while (std::getline(quoted, cell, '"'))
      if (!cell.empty() && std::isdigit(static_cast<unsigned char>(cell[0]))) cells.push_back(cell);
    return cells;
  };
  const auto r_ges = column("r_ges"), quarter = column("Viertel"),
             per_minute = column("Viertel/Minute"), whole = column("ganze Note");
  // These must stop the test, because the loop indexes all four columns by the size of the first.
  ASSERT_EQ(r_ges.size(), 8u) << "the table of pictures/notenschule.ly";
  ASSERT_EQ(quarter.size(), r_ges.size());
  ASSERT_EQ(per_minute.size(), r_ges.size());
  ASSERT_EQ(whole.size(), r_ges.size());
  for (size_t i = 0; i < r_ges.size(); ++i) {
    const auto r = static_cast<int16_t>(std::stoi(r_ges[i]));
    // At r_ges 16 a quarter with its gap lasts 16 * (3 + 40) = 688 ms.
    EXPECT_EQ(std::to_string(duration_ms(melody(r, {22}, {5}))) + " ms", quarter[i])
        << "r_ges " << r;
    char s[16];
    std::snprintf(s, sizeof s, "%.2f", duration_ms(melody(r, {22}, {1})) / 1000.0);
    // Brings the number into the table's form, without trailing zeros and with a comma: 2.61
    // becomes 2,61, 2.50 becomes 2,5 and 3.00 becomes 3. The loop stops at the point at the
    // latest, which "%.2f" always writes.
    std::string seconds = s;
    while (seconds.back() == '0') seconds.pop_back();
    if (seconds.back() == '.') seconds.pop_back();
    std::replace(seconds.begin(), seconds.end(), '.', ',');
    EXPECT_EQ(seconds + " s", whole[i]) << "r_ges " << r;
    EXPECT_EQ(std::to_string(beat(melody(r, {22, 22, 22, 22}, {5, 5, 5, 5}))), per_minute[i])
        << "r_ges " << r;
  }
}

TEST(LilyPond, TitlesAreUtf8WhateverTheFileNameWasWrittenIn) {
  const struct {
    // Both are bytes. What is valid UTF-8 stays, and each byte that is not part of such a
    // character is taken as Latin-1 and written as two bytes, E4 as C3 A4. The choice is made
    // character by character, not for the whole title: in the third case the lone C3 is converted
    // while the euro sign after it stays.
    std::string title, written;
  } cases[] = {
      {"M\xE4rchen", "M\xC3\xA4rchen"},                // Latin-1 ä
      {"M\xC3\xA4rchen", "M\xC3\xA4rchen"},            // UTF-8 ä stays
      {"\xC3(\xE2\x82\xAC", "\xC3\x83(\xE2\x82\xAC"},  // a cut character, then the euro sign
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},    // a surrogate is no UTF-8
      {"\xFF\"", "\xC3\xBF\\\""},
  };
  for (const auto& c : cases) {
    const std::string ly = write_lilypond(melody(16, {1}, {5}), c.title);
    // The closing quote and the line end belong to the search, so nothing may follow the title
    // unnoticed.
    EXPECT_NE(ly.find("title = \"" + c.written + "\"\n"), std::string::npos) << ly;
  }
}
