// RTTTL: ringtones as they are found, with what the gong makes of them; broken ones with
// the position of the fault.
#include <gtest/gtest.h>

#include <string>

#include "lid/rtttl.h"
#include "lid/text_form.h"

using namespace lid;

namespace {

// The lines in the text form, without the tempo line.
std::string lines_of(const ReadResult& r) {
  // Needs a result with a melody; the tests assert that first.
  const std::string text = write_text(*r.melody);
  return text.substr(text.find('\n') + 1);
}

}  // namespace

TEST(Rtttl, ReadsRingtonesAsTheyAreWritten) {
  struct Case {
    const char* what;
    const char* text;
    int r_ges;
    const char* lines;
  };
  // The first case worked out: 40 + 20 + 10 + 80 is 150 units, at 1500/100 = 15 ms 2250 ms. The
  // gong has 150 units and four gaps of 3, so 2250/162 = 13.9, rounded to 14. In the 1/32 case
  // source and gong differ: 50 units at 12 ms are played as 60 units and 9 of gaps, 600/69 = 8.7,
  // hence 9.
  const Case cases[] = {
      // r_ges: the source's duration (units x 1500 / b ms) over the gong's units and gaps.
      {"a4 is A = 440 Hz, the defaults given", "Test:d=4,o=4,b=100:a,8c5,16a3,2p", 14,
       "A 1/4\nC_h 1/8\nA_t 1/16\nPause 1/2\n"},
      {"no defaults: d=4, o=6, b=63 (an octave shift)", "x::c,d", 22, "C_h 1/4\nD_h 1/4\n"},
      {"missing items of the defaults", "x:b=150:8g4,e4", 9, "G 1/8\nE 1/4\n"},
      {"sharps, and h for b", "x:o=4,b=125:c#,d#5,a#,h,b", 11,
       "Cis 1/4\nDis_h 1/4\nAis 1/4\nH 1/4\nH 1/4\n"},
      {"dots before and after the octave", "x:d=8,o=4,b=125:c.4,d4.,2e.", 11,
       "C 1/8_V\nD 1/8_V\nE 1/2_V\n"},
      {"upper case and blanks", " Ode An Die Freude : D=4 , O=4 , B=125 :\n  E , E , 2F# , P. ,",
       11, "E 1/4\nE 1/4\nFis 1/2\nPause 1/4_V\n"},
      {"a 1/32 becomes a 1/16", "x:d=32,o=4,b=125:c,d,4e", 9, "C 1/16\nD 1/16\nE 1/4\n"},
      {"notes out of range move as a whole", "x:o=7,b=125:c,e,g,c8", 11,
       "C 1/4\nE 1/4\nG 1/4\nC_h 1/4\n"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_rtttl(c.text);
    ASSERT_TRUE(r.melody) << c.what << ": " << r.error.line << ":" << r.error.column << " "
                          << r.error.text;
    EXPECT_EQ(r.melody->r_ges, c.r_ges) << c.what;
    EXPECT_EQ(lines_of(r), c.lines) << c.what;
  }
}

TEST(Rtttl, WarnsAboutEveryApproximation) {
  const ReadResult r = read_rtttl("x:d=4,o=5,b=63:32c,c,c9");
  ASSERT_TRUE(r.melody);
  std::string all;
  for (const Message& w : r.warnings)
    all += std::to_string(w.line) + ":" + std::to_string(w.column) + " " + w.text + "\n";
  EXPECT_EQ(all,
            "1:22 Note außerhalb des Tonumfangs, 4 Oktaven tiefer gesetzt\n"
            "1:16 eine Zweiunddreißigstel, als 1/16 geschrieben\n");
  EXPECT_EQ(lines_of(r), "C_h 1/16\nC_h 1/4\nC_h 1/4\n");
  // 85 units at 1500 / 63 ms each: 2.02 s; the gong's 90 units and 9 of gaps at r_ges 20: 1.98 s.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].text,
            "Tempo: Geschwindigkeit -4 (20 ms je Einheit), samt der Lücke vor jeder Zeile: "
            "Quelle 2,0 s, im Gong 2,0 s");
}

// What ringtones in the wild hold beyond the format, each read with a warning that says so.
TEST(Rtttl, ToleratesWhatRingtonesHoldWithAWarningEach) {
  struct Case {
    const char* what;
    const char* text;
    const char* lines;
    const char* warnings;  // line:column and text of each
  };
  // A repeated habit gives one warning at its first place with a count, and 0:0 stands for a
  // remark on the file as a whole. In "X:D=4,o=4,b=100:C,e" the count is 2, for D and C: the X
  // belongs to the name. An empty `warnings` demands silence, as for c_, which is read as a sharp.
  const Case cases[] = {
      {"flats", "x:d=4,o=4,b=100:8db,eb,gb5,ab,bb",
       "Cis 1/8\nDis 1/4\nFis_h 1/4\nGis 1/4\nAis 1/4\n",
       "1:17 Be gelesen (db ist cis); RTTTL kennt nur Kreuze (c#) (5 Mal)\n"},
      {"a sharp before the letter", "x:d=4,o=4,b=100:8#f,#c5", "Fis 1/8\nCis_h 1/4\n",
       "1:18 Kreuz vor dem Buchstaben gelesen (#f ist f#) (2 Mal)\n"},
      {"a sharp after the letter is the format's own", "x:d=4,o=4,b=100:f#,c_",
       "Fis 1/4\nCis 1/4\n", ""},
      {"upper case", "X:D=4,o=4,b=100:C,e", "C 1/4\nE 1/4\n",
       "1:3 Großbuchstaben wie kleine gelesen (2 Mal)\n"},
      {"blanks between the parts", "x: d=4, o=4, b=100: c, e\n", "C 1/4\nE 1/4\n",
       "0:0 Leerraum zwischen den Teilen übergangen\n"},
      {"CR LF line ends", "x:d=4,o=4,b=100:c,e\r\n", "C 1/4\nE 1/4\n",
       "0:0 Zeilenenden CR LF (Windows) gelesen\n"},
      {"a word that is no note", "x:d=4,o=4,b=100:c,SS,e", "C 1/4\nE 1/4\n",
       "1:19 ein Wort, das keine Note ist, übergangen: „SS“\n"},
      {"several ringtones: the first", "eins:d=4,o=4,b=100:c\nzwei:d=8,o=5,b=100:d,e\n", "C 1/4\n",
       "0:0 die Datei hält 2 Klingeltöne; gelesen der erste, „eins“ (--name wählt einen "
       "anderen)\n"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_rtttl(c.text);
    ASSERT_TRUE(r.melody) << c.what << ": " << r.error.line << ":" << r.error.column << " "
                          << r.error.text;
    EXPECT_EQ(lines_of(r), c.lines) << c.what;
    std::string all;
    for (const Message& w : r.warnings)
      all += std::to_string(w.line) + ":" + std::to_string(w.column) + " " + w.text + "\n";
    EXPECT_EQ(all, c.warnings) << c.what;
  }
}

TEST(Rtttl, ChoosesARingtoneByNameAndNamesThemWhenNoneFits) {
  // The second name has blanks around it and capitals in it, yet "zwei drei" must find it: neither
  // counts in the comparison.
  const char* two = "Eins:d=4,o=4,b=100:c\n Zwei Drei :d=8,o=4,b=100:d,e\n";
  const ReadResult second = read_rtttl(two, std::string("zwei drei"));
  ASSERT_TRUE(second.melody) << second.error.text;
  EXPECT_EQ(lines_of(second), "D 1/8\nE 1/8\n");
  // With a name given, the remark that the file holds several ringtones must not appear, nor one
  // about the blanks around the name.
  EXPECT_TRUE(second.warnings.empty());
  // A ringtone on its own line numbers its faults in the file's lines.
  EXPECT_EQ(read_rtttl("a:d=4:c\nb:d=4:x", std::string("b")).error.line, 2);
  const ReadResult none = read_rtttl(two, std::string("vier"));
  EXPECT_FALSE(none.melody);
  EXPECT_EQ(none.error.text, "kein Klingelton „vier“; die Datei hält „Eins“, „Zwei Drei“");
}

TEST(Rtttl, RefusesBrokenRingtonesAtTheFault) {
  struct Case {
    const char* text;
    int line, column;
    const char* expected;
  };
  // `expected` is a part of the message, so the rest of the wording is free, but line and column
  // must match exactly. The column is that of the offending character, or one past the last when
  // the text ends too soon: "x:d=4:" has 6 characters and fails at 7. For a bad number it is the
  // number's first digit. x5 and 8x are refused here, whereas the word SS above is passed over
  // with a warning.
  const Case cases[] = {
      {"no colon at all", 1, 16, "„:“ nach dem Namen"},
      {"x:d=4,o=5", 1, 10, "„:“ vor den Noten erwartet, nicht das Ende"},
      {"x:", 1, 3, "„:“ vor den Noten"},
      {"x:d=4;o=5:c", 1, 6, "nicht „;“"},
      {"x:d=:c", 1, 5, "Zahl erwartet"},
      {"x:d=0:c", 1, 5, "Dauer ab 1"},
      {"x:b=0:c", 1, 5, "Schläge je Minute"},
      {"x:o=12:c", 1, 5, "Oktave 0 bis 9"},
      {"x:d=4:c,x5", 1, 9,
       "Note (c, d, e, f, g, a, b, h oder p für die Pause) erwartet, nicht „x“"},
      {"x:d=4:c,8x", 1, 10, "nicht „x“"},
      {"x:d=4:c,,d", 1, 9, "Note (c, d, e"},
      {"x:d=4:\n c,\n 0c", 3, 2, "Dauer ab 1"},
      {"x:d=4:c d", 1, 9, "„,“ vor der nächsten Note oder das Ende erwartet, nicht „d“"},
      {"x:d=4:p#", 1, 8, "Oktave, „.“ oder „,“"},
      {"x:d=4:c..", 1, 9, "nicht „.“"},
      {"x:d=4:c#b", 1, 9, "nicht „b“"},
      {"x:d=4:#c#", 1, 9, "ein Kreuz je Note"},
      {"x:d=4:", 1, 7, "Note erwartet"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_rtttl(c.text);
    EXPECT_FALSE(r.melody) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text << ": " << r.error.text;
    EXPECT_NE(r.error.text.find(c.expected), std::string::npos) << c.text << ": " << r.error.text;
  }
}

TEST(Rtttl, AHugeRingtoneKeepsAMelodysWorthAndCountsAllTheRest) {
  // Every note beyond the first 225 is high: the octave shift and the cut count all notes.
  std::string text = "x:d=4,o=4,b=125:";
  for (int i = 0; i < 100'000; ++i) text += i < 225 ? "c," : "c6,";
  text += "c6";
  const ReadResult r = read_rtttl(text);
  ASSERT_TRUE(r.melody) << r.error.text;
  EXPECT_EQ(r.melody->no.size(), 225u);
  std::string all;
  for (const Message& w : r.warnings) all += w.text + "\n";
  EXPECT_EQ(all,
            "alle Noten 1 Oktave tiefer gesetzt, damit die meisten in den Tonumfang des Gongs "
            "(C_t bis H_h) fallen\n"
            "nach 225 Zeilen abgeschnitten: 798:12 min der Quelle fehlen (99776 Noten und "
            "Pausen)\n");
  EXPECT_EQ(r.melody->no[0], 1) << "C_t: the first notes an octave lower too";
}
