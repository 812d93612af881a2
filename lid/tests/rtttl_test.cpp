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
  const Case cases[] = {
      {"a4 is A = 440 Hz, the defaults given", "Test:d=4,o=4,b=100:a,8c5,16a3,2p", 15,
       "A 1/4\nC_h 1/8\nA_t 1/16\nPause 1/2\n"},
      {"no defaults: d=4, o=6, b=63 (an octave shift)", "x::c,d", 24, "C_h 1/4\nD_h 1/4\n"},
      {"missing items of the defaults", "x:b=150:8g4,e4", 10, "G 1/8\nE 1/4\n"},
      {"sharps, and h for b", "x:o=4,b=125:c#,d#5,a#,h,b", 12,
       "Cis 1/4\nDis_h 1/4\nAis 1/4\nH 1/4\nH 1/4\n"},
      {"dots before and after the octave", "x:d=8,o=4,b=125:c.4,d4.,2e.", 12,
       "C 1/8_V\nD 1/8_V\nE 1/2_V\n"},
      {"upper case and blanks", " Ode An Die Freude : D=4 , O=4 , B=125 :\n  E , E , 2F# , P. ,",
       12, "E 1/4\nE 1/4\nFis 1/2\nPause 1/4_V\n"},
      {"a 1/32 becomes a 1/16", "x:d=32,o=4,b=125:c,d,4e", 12, "C 1/16\nD 1/16\nE 1/4\n"},
      {"notes out of range move as a whole", "x:o=7,b=125:c,e,g,c8", 12,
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
            "0:0 b=63 gibt 23.81 ms je Einheit, gesetzt: Tempo -8\n"
            "1:16 Länge 1/32 zu 1/16 gerundet\n"
            "1:22 Note außerhalb des Tonumfangs, 4 Oktaven tiefer gesetzt\n");
  EXPECT_EQ(lines_of(r), "C_h 1/16\nC_h 1/4\nC_h 1/4\n");
}

TEST(Rtttl, RefusesBrokenRingtonesAtTheFault) {
  struct Case {
    const char* text;
    int line, column;
    const char* expected;
  };
  const Case cases[] = {
      {"no colon at all", 1, 16, "„:“ nach dem Namen"},
      {"x:d=4,o=5", 1, 10, "„,“ oder „:“"},
      {"x:", 1, 3, "„:“ vor den Noten"},
      {"x:d=4;o=5:c", 1, 6, "„,“ oder „:“"},
      {"x:d=:c", 1, 5, "Zahl erwartet"},
      {"x:d=0:c", 1, 5, "Dauer ab 1"},
      {"x:b=0:c", 1, 5, "Schläge je Minute"},
      {"x:o=12:c", 1, 5, "Oktave 0 bis 9"},
      {"x:d=4:c,x", 1, 9, "Note (c, d, e"},
      {"x:d=4:c,,d", 1, 9, "Note (c, d, e"},
      {"x:d=4:\n c,\n 0c", 3, 2, "Dauer ab 1"},
      {"x:d=4:c d", 1, 9, "„,“ oder Ende"},
      {"x:d=4:p#", 1, 8, "Oktave, „.“ oder „,“"},
      {"x:d=4:c..", 1, 9, "„,“ oder Ende"},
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
            "nach 225 Zeilen abgeschnitten (99776 Noten und Pausen fehlen)\n");
  EXPECT_EQ(r.melody->no[0], 1) << "C_t: the first notes an octave lower too";
}
