// Music as people write and play it, in small files made here: long rests, legato, named
// tracks beside others, a bass written first, an upbeat, a key signature, a leading tone.
// Each gives its lines, the voice a listener calls the tune, the sheet music's metre, key
// and upbeat, and a gong version as long as the source within half a speed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lid/abc.h"
#include "lid/formats.h"
#include "lid/lilypond.h"
#include "lid/program.h"
#include "lid/sound.h"
#include "lid/text_form.h"
#include "model/tables.h"

using namespace lid;

namespace {

constexpr int kQuarter = 480;  // ticks per quarter of the files made here

struct TestNote {
  int on, length, key;  // in ticks; MIDI key
};
struct TestTrack {
  std::string name;
  int program = 0, channel = 0;
  std::vector<TestNote> notes;
};
// What the first track says: time and key signatures, the tempo.
struct Conductor {
  std::vector<std::pair<int, Metre>> metres;
  std::optional<KeySignature> key;
  uint32_t us_per_quarter = 500'000;  // 120 a minute
};

void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(v & 0x7F)};
  while (v >>= 7) bytes.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
  out.insert(out.end(), bytes.rbegin(), bytes.rend());
}

void put_chunk(std::vector<uint8_t>& file, const std::multimap<int, std::vector<uint8_t>>& events) {
  std::vector<uint8_t> t;
  int now = 0;
  for (const auto& [tick, bytes] : events) {
    put_vlq(t, static_cast<uint32_t>(tick - now));
    t.insert(t.end(), bytes.begin(), bytes.end());
    now = tick;
  }
  t.insert(t.end(), {0, 0xFF, 0x2F, 0});
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  for (int k = 3; k >= 0; --k) file.push_back(static_cast<uint8_t>(t.size() >> (8 * k)));
  file.insert(file.end(), t.begin(), t.end());
}

// A type 1 file: the conductor track, then one track per voice.
std::vector<uint8_t> midi_file(const Conductor& c, const std::vector<TestTrack>& tracks) {
  std::vector<uint8_t> f = {'M',
                            'T',
                            'h',
                            'd',
                            0,
                            0,
                            0,
                            6,
                            0,
                            1,
                            0,
                            static_cast<uint8_t>(tracks.size() + 1),
                            kQuarter >> 8,
                            kQuarter & 0xFF};
  const uint32_t us = c.us_per_quarter;
  std::multimap<int, std::vector<uint8_t>> head = {
      {0,
       {0xFF, 0x51, 3, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
        static_cast<uint8_t>(us)}}};
  for (const auto& [tick, m] : c.metres) {
    const auto power = static_cast<uint8_t>(std::log2(m.unit));
    head.insert({tick, {0xFF, 0x58, 4, static_cast<uint8_t>(m.beats), power, 24, 8}});
  }
  if (c.key)
    head.insert({0,
                 {0xFF, 0x59, 2, static_cast<uint8_t>(static_cast<int8_t>(c.key->fifths)),
                  static_cast<uint8_t>(c.key->minor)}});
  put_chunk(f, head);
  for (const TestTrack& t : tracks) {
    std::multimap<int, std::vector<uint8_t>> events;
    std::vector<uint8_t> name = {0xFF, 0x03, static_cast<uint8_t>(t.name.size())};
    name.insert(name.end(), t.name.begin(), t.name.end());
    events.insert({0, name});
    events.insert({0, {static_cast<uint8_t>(0xC0 | t.channel), static_cast<uint8_t>(t.program)}});
    for (const TestNote& n : t.notes) {
      const auto key = static_cast<uint8_t>(n.key);
      // A note's end before a start at the same tick, as sequencers write them.
      events.insert({n.on + n.length, {static_cast<uint8_t>(0x80 | t.channel), key, 0}});
      events.insert({n.on, {static_cast<uint8_t>(0x90 | t.channel), key, 90}});
    }
    put_chunk(f, events);
  }
  return f;
}

// `count` notes of `length` ticks from `from` on, the keys in turn, each held `held` ticks.
std::vector<TestNote> run(int from, int count, int length, std::vector<int> keys, int held = -1) {
  std::vector<TestNote> notes;
  for (int i = 0; i < count; ++i)
    notes.push_back(
        {from + i * length, held < 0 ? length : held, keys[static_cast<size_t>(i) % keys.size()]});
  return notes;
}

std::string note_starting(const ReadResult& r, const std::string& start) {
  for (const Message& n : r.notes)
    if (n.text.starts_with(start)) return n.text;
  return "";
}
std::string all_warnings(const ReadResult& r) {
  std::string all;
  for (const Message& w : r.warnings) all += w.text + "\n";
  return all;
}

struct Expected {
  const char* lines;    // the text form
  const char* voice;    // the start of the note on the voice taken ("" where no choice)
  Metre metre;          // of the sheet music
  const char* key;      // LilyPond's \key line, "" for the key of the fewest accidentals
  const char* partial;  // LilyPond's \partial, "" for none
  double source_s;      // how long the notes kept sound in the source
  const char* warning;  // a warning that must be given, "" for none
};

void check(const char* what, const ReadResult& r, const Expected& e) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(r.melody) << r.error.text;
  EXPECT_EQ(write_text(*r.melody), e.lines);
  EXPECT_EQ(note_starting(r, "Stimme").substr(0, std::string(e.voice).size()), e.voice)
      << note_starting(r, "Stimme");
  const Sheet sheet = sheet_of(r);
  EXPECT_EQ(sheet.metre, e.metre);
  const std::string ly = write_lilypond(*r.melody, "x", sheet);
  if (*e.key) {
    EXPECT_NE(ly.find(std::string(e.key) + "\n"), std::string::npos) << ly;
  }
  if (*e.partial) {
    EXPECT_NE(ly.find(std::string("\\partial ") + e.partial + "\n"), std::string::npos) << ly;
  } else {
    EXPECT_EQ(ly.find("\\partial"), std::string::npos) << ly;
  }
  // Within half a speed step: one r_ges more adds the units and gaps of all lines.
  long units = 0;
  for (uint8_t l : r.melody->la) units += model::zeit_units(l);
  const double step_ms =
      static_cast<double>(units) + 3.0 * static_cast<double>(r.melody->no.size());
  EXPECT_LE(std::abs(static_cast<double>(duration_ms(*r.melody)) - e.source_s * 1000), step_ms / 2)
      << "gong " << duration_ms(*r.melody) << " ms";
  if (*e.warning) {
    EXPECT_NE(all_warnings(r).find(e.warning), std::string::npos) << all_warnings(r);
  }
}

const std::vector<int> kScale = {72, 71, 69, 67, 65, 64, 62, 60};  // C_h down to C

}  // namespace

TEST(PlayedMusic, MidiFilesGiveTheirTuneRestsVoiceMetreAndKey) {
  const Conductor four{{{0, {4, 4}}}, std::nullopt};
  const int bar = 4 * kQuarter;
  const TestTrack accompaniment{"Celesta", 8, 1, run(0, 64, kQuarter / 4, {76, 79, 84, 79})};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    Expected expected;
  };
  const Case cases[] = {
      {"8 bars of silence, then 8 quarters at 120: the silence left out, quarters of 0.5 s",
       midi_file(four, {{"", 0, 0, run(8 * bar, 8, kQuarter, {60, 62})}}),
       {"Tempo 4\nC 1/4\nD 1/4\nC 1/4\nD 1/4\nC 1/4\nD 1/4\nC 1/4\nD 1/4\n",
        "",
        {4, 4},
        "",
        "",
        4.0,
        "Stille vor dem ersten Ton (16,0 s) weggelassen"}},
      {"an 8-bar rest between two phrases: as long as in the source, in several lines",
       midi_file(four, {{"", 0, 0,
                         [&] {
                           auto n = run(0, 4, kQuarter, {60});
                           const auto after = run(9 * bar, 4, kQuarter, {62});
                           n.insert(n.end(), after.begin(), after.end());
                           return n;
                         }()}}),
       {"Tempo 4\nC 1/4\nC 1/4\nC 1/4\nC 1/4\nPause 1_V\nPause 1_V\nPause 1_V\nPause 1_V\n"
        "Pause 1_V\nPause 1/2_V\nD 1/4\nD 1/4\nD 1/4\nD 1/4\n",
        "",
        {4, 4},
        "",
        "",
        20.0,
        ""}},
      {"a falling scale, each note held a tenth into the next: all eight kept",
       midi_file(four, {{"", 0, 0, run(0, 8, kQuarter, kScale, kQuarter * 11 / 10)}}),
       {"Tempo 4\nC_h 1/4\nH 1/4\nA 1/4\nG 1/4\nF 1/4\nE 1/4\nD 1/4\nC 1/4\n",
        "",
        {4, 4},
        "",
        "",
        4.0,
        ""}},
      {"\"Solo\" beside a higher \"Solo-Harmony\" with fewer notes",
       midi_file(four, {{"Solo-Harmony", 0, 0, run(0, 4, 2 * kQuarter, {76})},
                        {"Solo", 0, 1, run(0, 8, kQuarter, {67, 69})}}),
       {"Tempo 4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\n",
        "Stimme Spur 3 „Solo“, Kanal 2 (Acoustic Grand Piano, 8 Noten) übernommen: ihr Name "
        "„Solo“ nennt die Melodie schlichter als „Solo-Harmony“",
        {4, 4},
        "",
        "",
        4.0,
        ""}},
      {"\"Solo\" beside a busier \"Solo-2\": the plain name first",
       midi_file(four, {{"Solo-2", 105, 0, run(0, 16, kQuarter / 2, {79, 81})},
                        {"Solo", 66, 1, run(0, 8, kQuarter, {67, 69})}}),
       {"Tempo 4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\nG 1/4\nA 1/4\n",
        "Stimme Spur 3 „Solo“",
        {4, 4},
        "",
        "",
        4.0,
        ""}},
      {"\"Melody 1\" of four whole notes beside a busy, higher celesta",
       midi_file(four, {accompaniment, {"Melody 1", 73, 0, run(0, 4, bar, {67, 65, 64, 60})}}),
       {"Tempo 4\nG 1\nF 1\nE 1\nC 1\n",
        "Stimme Spur 3 „Melody 1“, Kanal 1 (Flute, 4 Noten) übernommen: ihr Name sagt, dass sie "
        "die Melodie trägt",
        {4, 4},
        "",
        "",
        8.0,
        ""}},
      {"a score's upbeat: a bar of 1/4, then 4/4",
       midi_file({{{0, {1, 4}}, {kQuarter, {4, 4}}}, std::nullopt},
                 {{"", 0, 0, run(0, 5, kQuarter, {67, 72, 72, 74, 76})}}),
       {"Tempo 4\nG 1/4\nC_h 1/4\nC_h 1/4\nD_h 1/4\nE_h 1/4\n", "", {4, 4}, "", "4", 2.5, ""}},
      {"a sequencer's upbeat: the first bar's rests before the last quarter",
       midi_file(four, {{"", 0, 0, run(3 * kQuarter, 5, kQuarter, {67, 72, 72, 74, 76})}}),
       {"Tempo 4\nG 1/4\nC_h 1/4\nC_h 1/4\nD_h 1/4\nE_h 1/4\n",
        "",
        {4, 4},
        "",
        "4",
        2.5,
        "Stille vor dem ersten Ton (1,5 s) weggelassen"}},
      {"the file's key signature, F major, where C major needs no more accidentals",
       midi_file({{{0, {3, 4}}}, KeySignature{-1, false}},
                 {{"", 0, 0, run(0, 6, kQuarter, {60, 62, 64, 65, 67, 60})}}),
       {"Tempo 4\nC 1/4\nD 1/4\nE 1/4\nF 1/4\nG 1/4\nC 1/4\n",
        "",
        {3, 4},
        "\\key f \\major",
        "",
        3.0,
        ""}},
      {"quarters back to back at 60 a minute, 25 ms a unit: music, not the gong's own timing",
       midi_file({{{0, {4, 4}}}, std::nullopt, 1'000'000},
                 {{"", 0, 0, run(0, 8, kQuarter, {60, 62, 64, 65})}}),
       {"Tempo -7\nC 1/4\nD 1/4\nE 1/4\nF 1/4\nC 1/4\nD 1/4\nE 1/4\nF 1/4\n",
        "",
        {4, 4},
        "",
        "",
        8.0,
        ""}},
      {"a leading tone in a flat key: G minor's F sharp, written fis",
       midi_file({{{0, {4, 4}}}, KeySignature{-2, true}},
                 {{"", 0, 0, run(0, 8, kQuarter, {67, 69, 70, 69, 67, 66, 63, 67})}}),
       {"Tempo 4\nG 1/4\nA 1/4\nAis 1/4\nA 1/4\nG 1/4\nFis 1/4\nDis 1/4\nG 1/4\n",
        "",
        {4, 4},
        "\\key g \\minor",
        "",
        4.0,
        ""}},
  };
  for (const Case& c : cases) check(c.what, read_midi(c.file), c.expected);

  // The leading tone as LilyPond writes it, though it leaps down to E flat.
  const ReadResult minor = read_midi(cases[10].file);
  ASSERT_TRUE(minor.melody);
  EXPECT_NE(write_lilypond(*minor.melody, "x", sheet_of(minor)).find(" fis'4 es'4 g'4"),
            std::string::npos);
}

TEST(PlayedMusic, AbcTunesGiveTheirTuneUpbeatAndKey) {
  if (!on_path("abc2midi")) GTEST_SKIP() << "abc2midi (Debian package abcmidi) not installed";
  struct Case {
    const char* what;
    const char* abc;
    Expected expected;
  };
  const Case cases[] = {
      {"a bass written as the first voice: the tune is the second",
       "X:1\nT:Bass zuerst\nM:4/4\nL:1/4\nK:C\nV:1 clef=bass\nC,2 G,,2 | C,2 G,,2 |]\n"
       "V:2\nc d e f | g a g e |]\n",
       {"Tempo 4\nC_h 1/4\nD_h 1/4\nE_h 1/4\nF_h 1/4\nG_h 1/4\nA_h 1/4\nG_h 1/4\nE_h 1/4\n",
        "Stimme Spur 3",
        {4, 4},
        "\\key c \\major",
        "",
        4.0,
        ""}},
      {"an upbeat of a quarter in 4/4, in F major",
       "X:1\nT:Auftakt\nM:4/4\nL:1/4\nK:F\nC | F F A c | d2 c B | A G F E | F4 |]\n",
       {"Tempo 4\nC 1/4\nF 1/4\nF 1/4\nA 1/4\nC_h 1/4\nD_h 1/2\nC_h 1/4\nAis 1/4\nA 1/4\n"
        "G 1/4\nF 1/4\nE 1/4\nF 1\n",
        "",
        {4, 4},
        "\\key f \\major",
        "4",
        8.5,
        ""}},
      {"an upbeat of a dotted eighth and a sixteenth in 6/8, in E minor",
       "X:1\nT:Sechsachtel\nM:6/8\nL:1/8\nK:Em\nB>B | e2 f g2 a | b3 B3 |]\n",
       {"Tempo 4\nH 1/8_V\nH 1/16\nE_h 1/4\nFis_h 1/8\nG_h 1/4\nA_h 1/8\nH_h 1/4_V\nH 1/4_V\n",
        "",
        {6, 8},
        "\\key e \\minor",
        "4",
        3.5,
        ""}},
      {"a first bar that opens with a rest: the upbeat counted from the first note",
       "X:1\nT:Pause zuerst\nM:3/8\nL:1/16\nK:Dm\nzF2 | F2G2A2 | d6 |]\n",
       {"Tempo 5\nF 1/8\nF 1/8\nG 1/8\nA 1/8\nD_h 1/4_V\n",
        "",
        {3, 8},
        "\\key d \\minor",
        "8",
        1.75,
        "Stille vor dem ersten Ton (0,1 s) weggelassen"}},
  };
  for (const Case& c : cases) check(c.what, read_abc(c.abc, {}, std::nullopt), c.expected);
}
