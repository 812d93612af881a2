// MIDI reading on files made by abc2midi (data/make.sh): two tracks with a chord, a tempo
// change, a 1/32 run, notes out of range; each with its lines and its warnings. And the
// faults of broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "lid/assemble.h"
#include "lid/midi.h"
#include "lid/text_form.h"

using namespace lid;

namespace {

// LID_TEST_DATA comes from the build and names the data directory. A file that cannot be opened
// gives an empty vector, not an error, so a missing file surfaces only where a test looks at the
// bytes.
std::vector<uint8_t> data_file(const std::string& name) {
  std::ifstream in(std::string(LID_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One line per warning, text only. The places collected in a summary's `detail` are left out, so a
// test that cares about them has to read them itself.
std::string warnings_of(const ReadResult& r) {
  std::string all;
  for (const Message& w : r.warnings) all += w.text + "\n";
  return all;
}

// The notes first, then the warnings, as the program prints them.
std::string told(const ReadResult& r) {
  std::string all;
  for (const Message& n : r.notes) all += "Hinweis: " + n.text + "\n";
  return all + warnings_of(r);
}

// Expected only where the reader picks the voice itself; the cases that name a track or a channel
// have no such note in kBassTold.
constexpr const char* kTitleNames =
    "Hinweis: Stimme Spur 2 „Zwei Stimmen“, Kanal 1 (8 Noten) übernommen: ihr Name ist der "
    "Titel des Stücks (so nennt abc2midi die Melodie)\n";

// The lower voice of zwei_stimmen.mid, chosen by its track or by its channel.
constexpr const char* kBass = "Tempo 4\nC_t 1/4\nG_t 1/4\nC_t 1/4\nG_t 1/4\nC_t 1\n";
// The durations can be checked by hand: a whole note is 160 units and each line adds a gap of 3.
// Four quarters and a whole are 320 units, five gaps make 335, and at 12 ms each that is 4.02 s,
// told as 4,0 s.
constexpr const char* kBassTold =
    "Hinweis: Tempo: Geschwindigkeit 4 (12 ms je Einheit), samt der Lücke vor jeder Zeile: "
    "Quelle 4,0 s, im Gong 4,0 s\n"
    "Spur 2 „Zwei Stimmen“, Kanal 1 (8 Noten) nicht übernommen; wählbar mit --spur und "
    "--kanal\n"
    "4 Lücken kürzer als 1/32 der Note davor zugeschlagen\n"
    "1 Länge um weniger als 1/128 an die nächste Länge angeglichen\n";

}  // namespace

TEST(MidiFromAbc2midi, GivesTheLinesAndEveryApproximation) {
  // `told` is a std::string while the other texts are plain pointers, because the first case joins
  // kTitleNames to its own text at run time.
  struct Case {
    const char* file;
    MidiChoice choice;
    const char* text;  // the melody in the text form
    std::string told;
  };
  // An empty choice leaves the voice to the reader. In zwei_stimmen.mid track 3 alone and channel
  // 2 alone pick out the same voice, so both cases share kBass. The order of the warnings is part
  // of the expectation, since told() joins them as they come; a reader that reports the same
  // things in another order fails here.
  const Case cases[] = {
      {"zwei_stimmen.mid",
       {},
       "Tempo 4\nG_t 1/4\nD 1/4\nE 1/8\nF 1/8\nG 1/4\nPause 1/2\nC_h 1/2\n",
       std::string(kTitleNames) +
           "Hinweis: Tempo: Geschwindigkeit 4 (12 ms je Einheit), samt der Lücke vor jeder "
           "Zeile: Quelle 4,0 s, im Gong 4,1 s\n"
           "Spur 3, Kanal 2 (5 Noten) nicht übernommen; wählbar mit --spur und --kanal\n"
           "2 tiefere Akkordtöne weggelassen (erster bei Tick 1)\n"
           "4 Lücken kürzer als 1/32 der Note davor zugeschlagen\n"
           "alle Noten 1 Oktave tiefer gesetzt, damit die meisten in den Tonumfang des Gongs "
           "(C_t bis H_h) fallen\n"
           "2 Längen um weniger als 1/128 an die nächste Länge angeglichen\n"},
      {"zwei_stimmen.mid", {3, std::nullopt}, kBass, kBassTold},
      {"zwei_stimmen.mid", {std::nullopt, 2}, kBass, kBassTold},
      {"tempowechsel.mid",
       {},
       "Tempo 4\nC 1/4\nD 1/4\nE 1/4\nF 1/4\nG 1/2\nA 1/2\nH 1\n",
       "Hinweis: Tempo: Geschwindigkeit 4 (12 ms je Einheit), samt der Lücke vor jeder Zeile: "
       "Quelle 6,0 s, im Gong 6,0 s\n"
       "Tempowechsel: die Längen folgen der gespielten Zeit im Tempo der meisten Noten\n"
       "6 Lücken kürzer als 1/32 der Note davor zugeschlagen\n"
       "1 Länge um weniger als 1/128 an die nächste Länge angeglichen\n"},
      {"zweiunddreissigstel.mid",
       {},
       "Tempo 5\nC 1/16\nD 1/16\nE 1/16\nF 1/16\nG 1/16\nA 1/16\nH 1/16\nC_h 1/16\nC_h 1/4\n"
       "Pause 1/4\nA_t 1/2\n",
       "Hinweis: Tempo: Geschwindigkeit 5 (11 ms je Einheit), samt der Lücke vor jeder Zeile: "
       "Quelle 3,0 s, im Gong 3,0 s\n"
       "8 Lücken kürzer als 1/32 der Note davor zugeschlagen\n"
       "alle Noten 1 Oktave tiefer gesetzt, damit die meisten in den Tonumfang des Gongs (C_t "
       "bis H_h) fallen\n"
       "8 Längen gerundet, größte Abweichung 1/32\n"
       "2 Längen um weniger als 1/128 an die nächste Länge angeglichen\n"},
      {"ausserhalb.mid",
       {},
       "Tempo 7\nC_h 1/4\nD_h 1/4\nE_h 1/4\nF_h 1/4\nG_h 1/4\nC_t 1/4\nC_h 1/4\nPause 1/4\n",
       // abc2midi ends the track a few ticks after the bar: the last rest is a little long.
       "Hinweis: Tempo: Geschwindigkeit 7 (9 ms je Einheit), samt der Lücke vor jeder Zeile: "
       "Quelle 3,2 s, im Gong 3,1 s\n"
       "6 Lücken kürzer als 1/32 der Note davor zugeschlagen\n"
       "alle Noten 2 Oktaven tiefer gesetzt, damit die meisten in den Tonumfang des Gongs (C_t "
       "bis H_h) fallen\n"
       "Tick 2881: Note außerhalb des Tonumfangs, 1 Oktave tiefer gesetzt\n"
       "Tick 3360: Länge 42.08/160 zu 1/4 gerundet\n"
       "1 Länge um weniger als 1/128 an die nächste Länge angeglichen\n"},
  };
  for (const Case& c : cases) {
    const auto bytes = data_file(c.file);
    // Without this check a missing data file would show up as a complaint of the MIDI reader about
    // an empty input.
    ASSERT_FALSE(bytes.empty()) << c.file;
    const ReadResult r = read_midi(bytes, c.choice);
    // Has to be an ASSERT: the next line dereferences the melody, which a failed read does not
    // have.
    ASSERT_TRUE(r.melody) << c.file << ": " << r.error.text;
    EXPECT_EQ(write_text(*r.melody), c.text) << c.file;
    EXPECT_EQ(told(r), c.told) << c.file;
  }
}

// The table above sees just the summary line "8 Längen gerundet"; this checks the single messages
// kept behind it. The eight 1/32 notes start 60 ticks apart, from tick 1 to tick 421, and each
// must appear with its own tick.
TEST(MidiFromAbc2midi, ASummaryHoldsEveryPlace) {
  const ReadResult r = read_midi(data_file("zweiunddreissigstel.mid"));
  ASSERT_TRUE(r.melody);
  // Found by the start of its text, so the test depends neither on the summary's position among
  // the warnings nor on the largest deviation named after it.
  const auto summary = std::find_if(r.warnings.begin(), r.warnings.end(), [](const Message& m) {
    return m.text.starts_with("8 Längen gerundet");
  });
  ASSERT_NE(summary, r.warnings.end()) << warnings_of(r);
  std::string places;
  for (const Message& d : summary->detail) places += d.text + "\n";
  EXPECT_EQ(places,
            "Tick 1: Länge 1/32 zu 1/16 gerundet\nTick 61: Länge 1/32 zu 1/16 gerundet\n"
            "Tick 121: Länge 1/32 zu 1/16 gerundet\nTick 181: Länge 1/32 zu 1/16 gerundet\n"
            "Tick 241: Länge 1/32 zu 1/16 gerundet\nTick 301: Länge 1/32 zu 1/16 gerundet\n"
            "Tick 361: Länge 1/32 zu 1/16 gerundet\nTick 421: Länge 1/32 zu 1/16 gerundet\n");
}

// Two ways to miss: a track without notes, and a track with notes but none on the channel asked
// for. The error repeats just the parts of the choice that were given, then lists the voices that
// do have notes.
TEST(MidiFromAbc2midi, AChoiceWithoutNotesSaysWhereTheNotesAre) {
  const ReadResult r = read_midi(data_file("zwei_stimmen.mid"), {1, std::nullopt});
  EXPECT_FALSE(r.melody);
  EXPECT_EQ(r.error.text,
            "keine Note in Spur 1; Noten haben Spur 2 „Zwei Stimmen“, Kanal 1, Spur 3, Kanal 2 "
            "(tuergong-lid spuren zeigt sie)");
  EXPECT_EQ(read_midi(data_file("zwei_stimmen.mid"), {2, 5}).error.text,
            "keine Note in Spur 2, Kanal 5; Noten haben Spur 2 „Zwei Stimmen“, Kanal 1, Spur 3, "
            "Kanal 2 (tuergong-lid spuren zeigt sie)");
}

// Compares the whole file byte by byte, so a change to the writer's event order, velocities or use
// of running status fails here even if the result would sound the same.
TEST(MidiWriter, IsTypeZeroWithASquareLeadAndOneTickPerUnit) {
  Melody m;
  m.r_ges = 16;
  m.no = {19, 0};
  m.la = {5, 9};
  // The numbers hang together. 0x09C400 is 640000 µs per quarter, over 40 ticks 16 ms each, which
  // is r_ges. Note 19 becomes key 66, an offset of 47. The track length 31 is 7 bytes of tempo, 3
  // of program, 8 of note, 9 of marker and 4 of track end, and must be adjusted with any event
  // added. A rest sounds no key: a marker holds its place, and its 10 units plus the gap of 3 form
  // the last delta time.
  const std::vector<uint8_t> expected = {
      'M',  'T',  'h',  'd',  0,    0,    0,   6,   0,
      0,    0,    1,    0,    40,  // type 0, 1 track, 40 per quarter
      'M',  'T',  'r',  'k',  0,    0,    0,   31,  0,
      0xFF, 0x51, 3,    0x09, 0xC4, 0x00,                 // 640 ms per quarter: 16 per unit
      0,    0xC0, 80,                                     // Lead 1 (square)
      3,    0x90, 66,   100,  40,   0x80, 66,  64,        // gap, Fis 1/4
      0,    0xFF, 0x06, 5,    'P',  'a',  'u', 's', 'e',  // the rest begins
      13,   0xFF, 0x2F, 0};                               // gap and 1/16 later the end
  EXPECT_EQ(write_midi(m), expected);
}

TEST(MidiReader, RefusesBrokenFilesWithTheReason) {
  // `header` is the six bytes after the MThd length: type, track count and time base, two bytes
  // each. The track length is written in one byte, so `track` must stay below 256 bytes.
  auto file = [](std::vector<uint8_t> header, std::vector<uint8_t> track) {
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    f.insert(f.end(), header.begin(), header.end());
    f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(track.size())});
    f.insert(f.end(), track.begin(), track.end());
    return f;
  };
  // A sound track: key 60 on, off after 10 ticks, end of track. The cases with a faulty header use
  // it so that the header is the one thing to complain about.
  const std::vector<uint8_t> note = {0, 0x90, 60, 100, 10, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
  struct Case {
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // Each input has one fault. 0xE7 has the top bit set, which marks a time base in SMPTE frames.
  // The track {0, 60, 100} starts with data bytes before any status that could be carried on. Four
  // bytes 0xFF each announce a further length byte, so the 0x7F would be the fifth. The last case
  // is well formed but holds no note.
  const Case cases[] = {
      {{'R', 'I', 'F', 'F'}, "keine MIDI-Datei (MThd fehlt)"},
      {file({0, 2, 0, 1, 0, 96}, note), "MIDI-Typ 2; gelesen werden Typ 0 und 1"},
      {file({0, 0, 0, 1, 0xE7, 0x28}, note), "Zeitbasis in SMPTE-Bildern wird nicht gelesen"},
      {file({0, 0, 0, 1, 0, 96}, {0, 60, 100}), "Datenbyte ohne Status in Spur 1"},
      {file({0, 0, 0, 1, 0, 96}, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100}),
       "eine Längenangabe ist länger als vier Bytes"},
      {file({0, 0, 0, 1, 0, 96}, {0, 0x90, 60}), "die Datei endet mitten in einem Ereignis"},
      {file({0, 0, 0, 1, 0, 96}, {0, 0x90, 60, 200}), "Datenbyte über 127 in Spur 1"},
      {file({0, 0, 0, 1, 0, 96}, {0, 0xFF, 0x2F, 0}), "die Datei enthält keine Note"},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_midi(c.bytes);
    EXPECT_FALSE(r.melody) << c.error;
    EXPECT_EQ(r.error.text, c.error);
  }
  // The byte is removed after the length was written: the track header promises 12 bytes and 11
  // follow. That is reported as a cut track, unlike the complete track above whose last event
  // lacks a byte.
  auto cut = file({0, 0, 0, 1, 0, 96}, note);
  cut.pop_back();
  EXPECT_EQ(read_midi(cut).error.text, "die Datei endet mitten in Spur 1");
}

TEST(MidiReader, CutsAtTheEditorsLimitAndSaysSo) {
  Melody m;
  m.r_ges = 10;
  // Notes 13 to 24 lie inside the gong's range and the lengths are the writer's own, so nothing
  // needs moving or rounding. The cut must be the one warning: 240 lines less 225 leaves 15.
  for (int i = 0; i < 240; ++i) m.no.push_back(13 + i % 12), m.la.push_back(7);
  const ReadResult r = read_midi(write_midi(m));
  ASSERT_TRUE(r.melody);
  EXPECT_EQ(r.melody->no.size(), 225u);
  EXPECT_EQ(std::vector<uint8_t>(m.no.begin(), m.no.begin() + 225), r.melody->no);
  EXPECT_EQ(warnings_of(r), "nach 225 Zeilen abgeschnitten (15 Zeilen fehlen)\n");
}

namespace {

// A type 1 file of 96 ticks per quarter: one track per voice, each a program change and
// `count` quarter notes of `key` on `channel`, under the track name `name`.
struct TestVoice {
  std::string name;
  // `channel` counts from 0, as in the status byte, while messages count from 1: drums are 9 here
  // and "Kanal 10" in the texts. `program` counts from 0 too.
  int channel, program, key, count;
};
std::vector<uint8_t> voices_file(const std::vector<TestVoice>& voices) {
  // The track count gets only its low byte. With more than 255 voices the caller has to patch
  // bytes 10 and 11 itself.
  std::vector<uint8_t> f = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(voices.size()), 0, 96};
  for (const TestVoice& v : voices) {
    // The name's length is a single byte and counts bytes, not letters: "Fläche" takes 7 in UTF-8.
    // Names must stay below 128 bytes, where a MIDI length would need a second byte.
    std::vector<uint8_t> t = {0, 0xFF, 0x03, static_cast<uint8_t>(v.name.size())};
    t.insert(t.end(), v.name.begin(), v.name.end());
    t.insert(t.end(), {0, static_cast<uint8_t>(0xC0 | v.channel), static_cast<uint8_t>(v.program)});
    // 0x60 is 96 ticks, one quarter, between on and off. The next note starts at delta 0, so the
    // notes follow each other without gaps.
    for (int i = 0; i < v.count; ++i)
      t.insert(t.end(),
               {0, static_cast<uint8_t>(0x90 | v.channel), static_cast<uint8_t>(v.key), 100, 0x60,
                static_cast<uint8_t>(0x80 | v.channel), static_cast<uint8_t>(v.key), 0});
    t.insert(t.end(), {0, 0xFF, 0x2F, 0});
    // One byte would not do for the length: the 64 drum notes below take 512 bytes, and with name,
    // program and track end the track has 529.
    f.insert(f.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(t.size() >> 8),
                       static_cast<uint8_t>(t.size())});
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

// Gives "track:reason" for the voice marked as taken, tracks counted from 1 in the order of
// `voices`, or "none: " and the error. The reason is empty when there was nothing to choose
// between.
std::string taken(const std::vector<TestVoice>& voices) {
  const VoiceList list = list_voices(voices_file(voices));
  for (const VoiceInfo& v : list.voices)
    if (v.taken) return std::to_string(v.track) + ":" + list.why;
  return "none: " + list.error;
}

}  // namespace

// Which voice is the tune: the cases the rule is made of, each against the others.
TEST(MidiVoice, IsTheTuneAListenerHears) {
  // Each rival beats `melody` in one respect: the bass has twice the notes, the drums are higher
  // and busier, the pad is higher, `sparse` is highest of all but has 3 notes. `lead` is lower
  // than `melody` and can win by its name alone.
  const TestVoice melody{"Oben", 0, 73, 76, 16}, bass{"Unten", 1, 33, 40, 32},
      drums{"Schlag", 9, 0, 90, 64}, pad{"Fläche", 2, 89, 84, 16}, sparse{"Glocke", 3, 9, 96, 3},
      lead{"Lead", 4, 0, 60, 16};
  struct Case {
    const char* what;
    std::vector<TestVoice> voices;
    std::string expected;  // track and the reason
  };
  const std::string highest =
      "sie liegt am höchsten (mittlerer Ton E_h) unter den Stimmen mit genug Noten";
  // The expected voice stands second in every case, so a rule that simply took the first track
  // would fail them all.
  const Case cases[] = {
      {"the highest voice, not the busier bass", {bass, melody}, "2:" + highest},
      {"never the drums, however high and busy", {drums, melody, bass}, "2:" + highest},
      {"a few high notes carry no tune", {sparse, melody, bass}, "2:" + highest},
      {"a pad lies higher but accompanies", {pad, melody, bass}, "2:" + highest},
      {"a track named for the melody wins over a higher one",
       {melody, lead, bass},
       "2:ihr Name sagt, dass sie die Melodie trägt"},
      {"only one voice besides the drums: nothing to say", {drums, melody}, "2:"},
  };
  for (const Case& c : cases) EXPECT_EQ(taken(c.voices), c.expected) << c.what;
  EXPECT_EQ(read_midi(voices_file({drums})).error.text,
            "die Datei hat nur Schlagzeug (Kanal 10), keine Melodie");
}

// abc2midi names the melody's track after the tune and leaves the others unnamed: a track
// named as the title is the tune only where no other track has a name.
TEST(MidiVoice, TheTitlesTrackIsTheTuneOnlyWhereNoOtherTrackHasAName) {
  const TestVoice title{"Abendlied", 0, 0, 60, 0}, tune{"Abendlied", 0, 73, 72, 16},
      plain{"", 1, 0, 76, 16}, named{"Begleitung", 1, 0, 76, 16};
  const std::string as_titled = taken({title, tune, plain});
  EXPECT_EQ(as_titled.substr(0, 2), "2:") << as_titled;
  EXPECT_NE(as_titled.find("Titel des Stücks"), std::string::npos) << as_titled;
  const std::string among_named = taken({title, tune, named});
  EXPECT_EQ(among_named.substr(0, 2), "3:") << among_named;
}

// The tempo that lasts as long as the source: the nearest, the slower of two as near, and
// within what the editor can set.
TEST(Assemble, TheTrueTempoIsTheNearestAndTheSlowerOfTwoAsNear) {
  const struct {
    double source_ms;
    long units;
    size_t lines;
    int16_t tempo;
  } cases[] = {
      {920, 40, 2, 20},  // 46 units (40 and the two gaps of 3) of 20 ms
      {942, 40, 2, 20},  // 20.48
      {943, 40, 2, 21},  // 20.5: halfway, the slower
      {989, 40, 2, 22},  // 21.5: halfway again, the slower
      {944, 40, 2, 21},  // 20.52
      {1e6, 40, 2, kTempoMax}, {1, 40, 2, kTempoMin},
  };
  for (const auto& c : cases)
    EXPECT_EQ(true_tempo(c.source_ms, c.units, c.lines), c.tempo) << c.source_ms;
}

TEST(MidiReader, AHugeFileKeepsAMelodysWorthOfNotes) {
  // One track of `events` (which end with a delta time), its length in four bytes.
  auto type0 = [](std::vector<uint8_t> events) {
    events.insert(events.end(), {0xFF, 0x2F, 0});
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0,  0,   0,   6,   0,
                              0,   0,   1,   0,   96, 'M', 'T', 'r', 'k'};
    // All four length bytes are needed here, high byte first: the 100 000 notes alone take 600 000
    // bytes.
    for (int k = 3; k >= 0; --k) f.push_back(static_cast<uint8_t>(events.size() >> (8 * k)));
    f.insert(f.end(), events.begin(), events.end());
    return f;
  };
  std::vector<uint8_t> run = {0, 0x90};  // 100 000 quarter notes, running status
  // Each round is key, velocity, 96 ticks, then the same key with velocity 0, which means note
  // off, and delta 0. The status 0x90 stands once at the start and holds for all of them.
  for (int i = 0; i < 100'000; ++i) run.insert(run.end(), {60, 100, 96, 60, 0, 0});
  ReadResult r = read_midi(type0(run));
  ASSERT_TRUE(r.melody) << r.error.text;
  EXPECT_EQ(r.melody->no, std::vector<uint8_t>(225, 13));
  EXPECT_NE(warnings_of(r).find("nach 225 Zeilen abgeschnitten (mindestens "), std::string::npos)
      << warnings_of(r);

  // The 70 000 notes begin and end at tick 0, so the file has no length to speak of until its last
  // note. With 70 001 notes it exceeds the 65 536 the reader takes, which must give a warning and
  // still a melody.
  std::vector<uint8_t> chord = {0, 0x90};  // 70 000 notes at the start, then one more
  for (int i = 0; i < 70'000; ++i) chord.insert(chord.end(), {60, 100, 0, 60, 0, 0});
  chord.insert(chord.end(), {62, 100, 96, 62, 0, 0});
  r = read_midi(type0(chord));
  ASSERT_TRUE(r.melody) << r.error.text;
  EXPECT_NE(warnings_of(r).find("nur die ersten 65536 Noten gelesen"), std::string::npos)
      << warnings_of(r);
}

TEST(MidiReader, RefusesMoreVoicesThanAnyMusicHas) {
  // Every voice is on channel 0, so it is the track that tells them apart. 4097 is one too many;
  // 4096 below must still be read, which fixes the limit as inclusive.
  std::vector<TestVoice> voices(4097, TestVoice{"", 0, 0, 60, 1});
  std::vector<uint8_t> f = voices_file(voices);
  f[10] = 4097 >> 8, f[11] = 4097 & 0xFF;  // the header's track count
  EXPECT_EQ(read_midi(f).error.text, "mehr als 4096 Stimmen (Spur und Kanal)");
  voices.resize(4096);
  // Built anew because the track count was patched into the old bytes. The low byte of 4096 is 0,
  // so unpatched the header would announce no tracks.
  f = voices_file(voices);
  f[10] = 4096 >> 8, f[11] = 0;
  EXPECT_TRUE(read_midi(f).melody);
}

TEST(Assemble, SaysTheLargestRoundingAsANoteValue) {
  // `a` and `b` are lengths in units of 160 to the whole note. The rounding is taken to be the
  // last warning, and an empty list gives an empty text, as back() must not be called on it.
  auto largest = [](double a, double b) {
    const ReadResult r = assemble({{60, a, 1000, {}}, {62, b, 1000, {}}}, kEditorLines);
    return r.warnings.empty() ? "" : r.warnings.back().text;
  };
  // Both lengths go to 40, a quarter, each 3.3 units off; 3.3/160 is about 1/48.5, told as 1/48.
  // Below, 1270 is cut to 240 and misses by 1030, more than a whole note, so it is told in 160ths.
  EXPECT_EQ(largest(43.3, 36.7), "2 Längen gerundet, größte Abweichung 1/48");
  // A note held for eight whole notes becomes the longest length, a dotted whole.
  EXPECT_EQ(largest(1270, 36.7), "2 Längen gerundet, größte Abweichung 1030/160");
}
