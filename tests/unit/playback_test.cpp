#include <gtest/gtest.h>

#include <set>

#include "editor/eingabe.h"
#include "model/store.h"
#include "model/tables.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/audio_speaker.h"
#include "playback/anho.h"
#include "screens/editor_screen.h"
#include "support/test_platform.h"
#include "support/tone_runs.h"

using namespace testing_support;
using namespace model;
using Event = platform::RecordingSpeaker::Event;

namespace {

std::vector<unsigned> tones(const TestPlatform& p) {
  std::vector<unsigned> hz;
  for (const auto& e : p.speaker.events)
    if (e.hz != 0) hz.push_back(e.hz);
  return hz;
}

// Notes down what the screen and the keyboard show whenever a tone starts.
struct WatchingSpeaker final : platform::Speaker {
  explicit WatchingSpeaker(TestPlatform& p) : p(p) {}
  void tone(unsigned) override {
    seen.push_back(p.text_at(55, 18, 3) + "|" + p.text_at(20, 17, 5));
    reads.push_back(p.keys.reads());
  }
  void silence() override {}
  TestPlatform& p;
  std::vector<std::string> seen;  // line counter | note name in the current row
  std::vector<int> reads;         // key codes read so far
};

// A sound server's stream as the audio speaker writes ahead into it: it plays in step with
// the virtual clock from start(); a moment later (the server has set it up), and again
// whenever a third of it has played, it asks for samples up to 1.5 s ahead of what it
// plays; a change that renders a sample again takes back what followed it, and as much is
// written again. After played_out() it no longer tells where it plays, so the speaker's
// end does not wait for a clock that stands.
class AheadOutput final : public platform::AudioOutput {
 public:
  explicit AheadOutput(platform::Clock& clock) : clock_(clock) {}
  ~AheadOutput() override { close(); }
  AheadOutput(const AheadOutput&) = delete;
  AheadOutput& operator=(const AheadOutput&) = delete;

  bool open(unsigned rate, unsigned samples, Fill fill, void* self, Format& have, bool,
            std::string&) override {
    fill_ = fill;
    self_ = self;
    have = {rate, samples, kHeld, true};
    return true;
  }
  void start() override {
    started_us_ = clock_.now_us();
    written.clear();
    next_request_us_ = started_us_ + 1;
    source_ = clock_.add_source({[this] { return next_request_us_; },
                                 [this](int64_t t_us) {
                                   if (t_us < next_request_us_) return;
                                   write(playing() + kHeld - static_cast<int64_t>(written.size()));
                                   next_request_us_ = t_us + 500'000;
                                 }});
  }
  void change(const Change& change) override {
    const int64_t from = change(playing());
    if (from < 0) return;
    ++rewrites;
    const int64_t again = static_cast<int64_t>(written.size()) - from;
    written.resize(static_cast<size_t>(from));
    write(again);
  }
  int64_t playing() override {
    return played_out_ ? -1 : (clock_.now_us() - started_us_) * 48 / 1000;
  }
  void close() override {
    if (source_ != 0) clock_.remove_source(source_);
    source_ = 0;
  }
  void played_out() { played_out_ = true; }

  std::vector<int16_t> written;
  int rewrites = 0;  // changes that took back what was written

 private:
  static constexpr unsigned kHeld = 72'000;
  void write(int64_t n) {
    if (n <= 0) return;
    written.resize(written.size() + static_cast<size_t>(n));
    fill_(self_, written.data() + written.size() - n, static_cast<size_t>(n));
  }
  platform::Clock& clock_;
  Fill fill_ = nullptr;
  void* self_ = nullptr;
  int64_t started_us_ = 0;
  int64_t next_request_us_ = 0;
  int source_ = 0;
  bool played_out_ = false;
};

}  // namespace

// Through a sound server that holds seconds, the melody is written ahead as it is
// announced and never again, also where it begins with a pause (its silence comes before
// any tone has opened the stream, so it is the one change never announced); a Space takes
// back only what follows the line it came in, whose tone ends on time; a tone of no length
// (from a file) is asked for, and every line after it still sounds.
TEST(Playback, AMelodyIsWrittenAheadOnceThroughASoundServer) {
  const struct {
    const char* what;
    int silent_line;  // a tone of no length there, -1: none
    int space_at_ms;  // -1: none
    int last_line;    // the last line that sounds
    int most_rewrites;
  } cases[] = {
      {"played to the end", -1, -1, 17, 0},
      {"Space in line 3", -1, 3 * 368 + 100, 3, 1},
      {"a tone of no length in line 2", 2, -1, 17, 64},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    // Tempo 16, 368 ms a line (1/8 notes): the play outruns the first announcement.
    Lines lines = {{0, 7}};
    for (int i = 1; i < 18; ++i)
      lines.push_back({i == 6 ? 0 : 12 + i, i == c.silent_line ? 10 : 7});
    p.show_melody(lines, 0);
    if (c.space_at_ms >= 0) p.keys.at_ms(c.space_at_ms, key::Space);
    auto output = std::make_unique<AheadOutput>(p.clock);
    AheadOutput& stream = *output;
    std::string why_not;
    const auto speaker = platform::open_audio_speaker(std::move(output), p.clock,
                                                      platform::AudioPace::device, why_not);
    ASSERT_TRUE(speaker) << why_not;
    {
      platform::Installation through_the_server(p.clock, p.keys, *speaker);
      playback::anho();
      p.clock.advance_to(p.clock.now_us() + 3'000'000);  // the stream asked past the last tone
      stream.played_out();
    }
    EXPECT_LE(stream.rewrites, c.most_rewrites) << c.what;
    // Each line: a gap of 48 ms, then its tone (320 ms, none for the one of no length).
    std::vector<std::pair<int64_t, int64_t>> want;  // ms from the melody's start
    int64_t t_ms = 0;
    for (int line = 0; line <= c.last_line; ++line) {
      const int64_t tone_ms = line == c.silent_line ? 0 : 320;
      if (lines[static_cast<size_t>(line)].first != 0 && tone_ms > 0)
        want.emplace_back(t_ms + 48, t_ms + 48 + tone_ms);
      t_ms += 48 + tone_ms;
    }
    const auto runs = tone_runs::runs(stream.written);
    ASSERT_EQ(runs.size(), want.size()) << c.what;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].start - runs[0].start, (want[i].first - want[0].first) * 48)
          << c.what << ", tone " << i;
      EXPECT_EQ(runs[i].end - runs[i].start, (want[i].second - want[i].first) * 48)
          << c.what << ", tone " << i;
    }
  }
}

TEST(Playback, PlaysEveryLineAsGapThenToneOnTheTempoClock) {
  TestPlatform p;
  // r_ges 3: gaps of 9 ms. A 1/16 A, a 1/8 pause, a line of 0 units (length index 10,
  // only from a file), then the same note twice.
  p.show_melody({{22, 9}, {0, 7}, {1, 10}, {36, 5}, {36, 5}}, 2, 3);
  playback::anho();
  const std::vector<Event> want = {
      {9'000, 440},   {39'000, 0},                 // 9 ms gap, 10 units x 3 ms
      {48'000, 0},                                 // the pause: silence for 60 ms
      {117'000, 130}, {117'000, 0},                // 130.813 Hz truncated; 0 ms long
      {126'000, 987}, {246'000, 0},                // the two equal notes, heard as two
      {255'000, 987}, {375'000, 0}, {375'000, 0},  // and the speaker off at the end
  };
  EXPECT_EQ(p.speaker.events, want);
  EXPECT_EQ(p.clock.now_us(), 375'000);
  EXPECT_EQ(z, 2);  // back on the line that was current at F2
  EXPECT_TRUE(p.shows(55, 18, "3   "));
  EXPECT_TRUE(p.shows(20, 17, "C  _t"));
  EXPECT_EQ((std::vector<int>{no[0], no[1], no[2], no[3], no[4], zmax, r_ges}),
            (std::vector<int>{22, 0, 1, 36, 36, 4, 3}));
}

TEST(Playback, NoteWindowFollowsFromTheFirstLineAndZReturnsAfterTheLast) {
  TestPlatform p;
  WatchingSpeaker watching(p);
  platform::Installation watched(p.clock, p.keys, watching);
  std::vector<std::pair<int, int>> lines;
  for (int i = 0; i < 40; ++i) lines.push_back({1 + i % 36, 9});
  p.show_melody(lines, 19);
  playback::anho();
  ASSERT_EQ(watching.seen.size(), 40u);
  EXPECT_EQ(watching.seen[0], "1  |C  _t");
  EXPECT_EQ(watching.seen[19], "20 |G    ");
  EXPECT_EQ(watching.seen[39], "40 |Dis_t");
  EXPECT_EQ(z, 19);
  EXPECT_TRUE(p.shows(55, 18, "20  "));
  EXPECT_TRUE(p.shows(20, 17, "G    "));
  EXPECT_TRUE(p.shows(20, 9, "H  _t"));  // line 12, eight above the current one
}

TEST(Playback, SpaceStopsAfterTheLineItCameInExceptDuringTheLast) {
  // Five 1/8 notes at tempo 16: each line takes 48 + 320 ms.
  constexpr int kLineMs = 368;
  const struct {
    const char* what;
    int lines;
    int space_at_ms;
    size_t want_tones;
    int want_z;
  } cases[] = {
      {"during line 0's tone", 5, 100, 1, 0},
      {"during line 2's gap", 5, 2 * kLineMs + 10, 3, 2},
      {"during line 3's tone", 5, 3 * kLineMs + 300, 4, 3},
      {"during the last line", 5, 4 * kLineMs + 100, 5, 1},
      {"during a one-line melody", 1, 100, 1, 0},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    std::vector<std::pair<int, int>> lines;
    for (int i = 0; i < c.lines; ++i) lines.push_back({13 + i, 7});
    p.show_melody(lines, c.lines > 1 ? 1 : 0);
    p.keys.at_ms(c.space_at_ms, key::Space);
    playback::anho();
    EXPECT_EQ(tones(p).size(), c.want_tones) << c.what;
    EXPECT_EQ(z, c.want_z) << c.what;
    EXPECT_TRUE(p.shows(55, 18, std::to_string(c.want_z + 1))) << c.what;
    EXPECT_TRUE(p.shows(20, 17, note[13 + c.want_z])) << c.what;
    EXPECT_EQ(p.keys.left(), 0u) << c.what;
    EXPECT_EQ(p.speaker.events.back().hz, 0u) << c.what;
    EXPECT_EQ(p.clock.now_us(), static_cast<int64_t>(c.want_tones) * kLineMs * 1000) << c.what;
  }
}

// The speaker is told each change ahead (a device that holds a second or more writes the
// melody ahead): what it is told is what is then asked for, at that moment, up to a stop.
TEST(Playback, EveryChangeIsAnnouncedAheadAsItIsThenAskedForUntilASpaceStops) {
  const struct {
    const char* what;
    int space_at_ms;  // -1: none
    size_t want_drops;
  } cases[] = {{"played to the end", -1, 0}, {"stopped in line 2", 800, 1}};
  for (const auto& c : cases) {
    TestPlatform p;
    // Tempo 16; a pause, a dotted whole note (3.84 s, longer than the announcement reaches)
    // and short notes.
    p.show_melody({{13, 7}, {0, 7}, {14, 0}, {15, 9}, {16, 9}, {17, 5}, {0, 9}}, 0);
    if (c.space_at_ms >= 0) p.keys.at_ms(c.space_at_ms, key::Space);
    playback::anho();
    const auto& sp = p.speaker;
    ASSERT_EQ(sp.drops.size(), c.want_drops) << c.what;
    const int64_t stop_us = sp.drops.empty() ? INT64_MAX : sp.drops[0];
    std::set<std::pair<int64_t, unsigned>> asked;
    for (const auto& e : sp.events) asked.insert({e.t_us, e.hz});
    for (const auto& a : sp.announced) {
      if (a.t_us > stop_us) continue;  // announced, then dropped by the stop
      EXPECT_TRUE(asked.count({a.t_us, a.hz})) << c.what << ": " << a.t_us << " us, " << a.hz;
    }
    // Every change but the repeated silence at the end was announced before it was asked for.
    std::set<std::pair<int64_t, unsigned>> told;
    for (const auto& a : sp.announced) told.insert({a.t_us, a.hz});
    for (const auto& e : sp.events) {
      EXPECT_TRUE(told.count({e.t_us, e.hz}) || e.t_us == sp.events.back().t_us)
          << c.what << ": " << e.t_us << " us, " << e.hz;
    }
    if (!sp.drops.empty()) {
      EXPECT_EQ(sp.drops[0], sp.events.back().t_us) << c.what;
    }
  }
}

TEST(Playback, OtherKeysAreReadBetweenLinesAndNeverReachTheEditor) {
  TestPlatform p;
  p.show_melody({{13, 7}, {14, 7}, {15, 7}, {16, 7}}, 0);
  p.keys.type(key::F2);
  p.keys.at_ms(100, {'x'});
  p.keys.at_ms(150, key::Up);  // two codes: one at each of the next two line ends
  p.keys.at_ms(200, key::Space);
  EXPECT_EQ(editor::eingabe(), screens::Result::redraw);
  // 'x' at the end of line 0, the Up's 0 and 72 at the ends of lines 1 and 2: no 32 among
  // them, so all four lines play; the Space is left over and drained at the end.
  EXPECT_EQ(tones(p), (std::vector<unsigned>{261, 277, 293, 311}));
  EXPECT_EQ(p.keys.left(), 0u);
  EXPECT_EQ(p.refusal_beeps(), 0);
  EXPECT_EQ(no[0], 13);
  EXPECT_EQ(z, 0);
}

TEST(Playback, AnExtendedKeysTwoCodesAreReadAtTwoLineEnds) {
  TestPlatform p;
  WatchingSpeaker watching(p);
  platform::Installation watched(p.clock, p.keys, watching);
  p.show_melody({{13, 7}, {14, 7}, {15, 7}, {16, 7}}, 0);
  p.keys.at_ms(100, key::PgDn);
  playback::anho();
  EXPECT_EQ(watching.reads, (std::vector<int>{0, 1, 2, 2}));
  EXPECT_EQ(z, 0);
}

TEST(Playback, TempoProductsAreSixteenBitAndForeignTemposAreBounded) {
  const struct {
    int r_ges;
    int gap_ms, tone_ms;  // for one dotted whole note, 240 units
  } cases[] = {
      {16, 48, 3840},
      {200, 600, 48000},  // 48000 does not fit a signed 16-bit value; it is unsigned ms
      {255, 765, 61200},
      {256, 765, 61200},  // a foreign tempo above 255 plays as 255
      {30000, 765, 61200},
      {0, 3, 240},  // and one of 0 or below as 1
      {-5, 3, 240},
  };
  for (const auto& c : cases) {
    TestPlatform p;
    p.show_melody({{22, 0}}, 0, c.r_ges);
    playback::anho();
    const std::vector<Event> want = {{c.gap_ms * 1000LL, 440},
                                     {(c.gap_ms + c.tone_ms) * 1000LL, 0},
                                     {(c.gap_ms + c.tone_ms) * 1000LL, 0}};
    EXPECT_EQ(p.speaker.events, want) << c.r_ges;
    EXPECT_EQ(r_ges, c.r_ges);  // the melody itself keeps its tempo
  }
}
