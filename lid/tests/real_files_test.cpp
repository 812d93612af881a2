// Files as they come from the world, made by other programs (data/make.sh): abc2midi's
// output of two examples of Debian's abcmidi with their chords and drums, a piano piece for
// two hands, a named melody beside a busier and higher accompaniment, a tune in 3/8, a
// karaoke file. Each gives the voice a listener calls the tune, its exact lines, and a
// gong version that lasts as long as the source within one step of r_ges.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "lid/formats.h"
#include "lid/info.h"
#include "lid/sound.h"
#include "lid/text_form.h"
#include "model/tables.h"

using namespace lid;

namespace {

std::string data_text(const std::string& name) {
  std::ifstream in(std::string(LID_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<uint8_t> data_file(const std::string& name) {
  const std::string s = data_text(name);
  return {s.begin(), s.end()};
}

std::string note_of(const ReadResult& r, const std::string& start) {
  for (const Message& n : r.notes)
    if (n.text.starts_with(start)) return n.text;
  return "";
}

}  // namespace

TEST(RealFiles, GiveTheTuneItsLinesAndTheSourcesDuration) {
  struct Case {
    const char* file;
    const char* lines;  // the text form, or the name of a file in data/ that holds it
    const char* voice;  // the note on the voice taken, or "" where there was no choice
    double source_s;    // how long the source plays the notes converted
    Metre metre;
  };
  const Case cases[] = {
      {"abcmidi_boys.mid", "abcmidi_boys.txt", "", 48.0, {6, 8}},
      {"abcmidi_dergasn.mid",
       "abcmidi_dergasn.txt",
       "Stimme Spur 2 „der Gasn Nigun“, Kanal 1 (Electric Guitar (jazz), 256 Noten) "
       "übernommen: ihr Name ist der Titel des Stücks (so nennt abc2midi die Melodie)",
       44.4,
       {3, 8}},
      {"klavier.mid",
       "Tempo 0\nE_h 1/4\nD_h 1/4\nC_h 1/4\nD_h 1/4\nE_h 1/4\nE_h 1/4\nE_h 1/2\nD_h 1/4\n"
       "D_h 1/4\nD_h 1/2\nE_h 1/4\nG_h 1/4\nG_h 1/2\n",
       "Stimme Spur 2, Kanal 1 (13 Noten) übernommen: sie liegt am höchsten (mittlerer Ton "
       "E_h) unter den Stimmen mit genug Noten",
       16 * 60 / 90.0,
       {4, 4}},
      {"melodie_benannt.mid",
       "Tempo 2\nC 1/4\nE 1/4\nG 1/4\nE 1/4\nF 1/4\nD 1/4\nH_t 1/4\nG_t 1/4\nC 1/4\nE 1/4\n"
       "G 1/4\nC_h 1/4\nC_h 1\n",
       "Stimme Spur 2 „Melody:“, Kanal 1 (Flute, 13 Noten) übernommen: ihr Name sagt, dass sie "
       "die Melodie trägt",
       16 * 60 / 100.0,
       {4, 4}},
      {"dreiachtel.mid",
       "Tempo 1\nG 1/8\nA 1/8\nH 1/8\nD_h 1/4\nH 1/8\nC_h 1/8\nH 1/8\nA 1/8\nG 1/4_V\nD 1/8\n"
       "E 1/8\nFis 1/8\nG 1/4_V\n",
       "",
       6.0,
       {3, 8}},
      {"karaoke.kar",
       "Tempo 2\nF 1/4\nG 1/4\nA 1/4\nAis 1/4\nC_h 1/2\nA 1/2\nG 1/4\nF 1/4\nG 1/4\nA 1/4\nF 1\n",
       "",
       16 * 60 / 100.0,
       {4, 4}},
  };
  for (const Case& c : cases) {
    const auto format = format_of_path(c.file);
    ASSERT_EQ(format, Format::mid) << c.file;
    const ReadResult r = read_melody(*format, data_file(c.file));
    ASSERT_TRUE(r.melody) << c.file << ": " << r.error.text;
    const std::string lines = std::string(c.lines).ends_with(".txt") ? data_text(c.lines) : c.lines;
    EXPECT_EQ(write_text(*r.melody), lines) << c.file;
    EXPECT_EQ(note_of(r, "Stimme"), c.voice) << c.file;
    EXPECT_EQ(r.metre, c.metre) << c.file;

    long units = 0;
    for (uint8_t l : r.melody->la) units += model::zeit_units(l);
    const double step_ms = units + 3.0 * r.melody->no.size();  // what one r_ges more adds
    EXPECT_LE(std::abs(duration_ms(*r.melody) - c.source_s * 1000), step_ms / 2 + 50) << c.file;
    char source[32];
    std::snprintf(source, sizeof source, "Quelle %.1f s", c.source_s);
    std::string said = source;
    std::replace(said.begin(), said.end(), '.', ',');
    EXPECT_NE(note_of(r, "Tempo").find(said), std::string::npos)
        << c.file << ": " << note_of(r, "Tempo");
  }
}

TEST(RealFiles, ListTheirVoicesWithNamesRangesAndTheOneTaken) {
  const std::string table = voice_table(list_voices(data_file("abcmidi_dergasn.mid")));
  EXPECT_EQ(table,
            "Spur  Kanal  Name            Instrument              Noten  Tonumfang        "
            "klingt\n"
            "   2      1  der Gasn Nigun  Electric Guitar (jazz)    256  A_t bis Dis_h      95 %"
            "  ← gelesen\n"
            "   3      2                  Honky-tonk Piano           64  C_t-1 bis G_t-1    33 %\n"
            "   3      3                  Honky-tonk Piano          385  C_t bis D          66 %\n"
            "   4     10                  Schlagzeug                128  D_t bis F          66 %\n"
            "Ohne --spur und --kanal gelesen: Spur 2, Kanal 1, denn ihr Name ist der Titel des "
            "Stücks (so nennt abc2midi die Melodie).\n");
  EXPECT_EQ(list_voices(data_file("zwei_stimmen.abc")).error, "keine MIDI-Datei (MThd fehlt)");
}
