// The exchange with the door gong on the simulated null-modem line, in virtual time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/door_gong.h"
#include "files/emergency_copy.h"
#include "files/melody_file.h"
#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/port_bus.h"
#include "sim/sim_port.h"
#include "support/serial_support.h"
#include "support/test_platform.h"

// The tables name only the misbehaviour a case needs; the other fields keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace testing_support;
using namespace model;
using Bytes = std::vector<uint8_t>;
using platform::serial::BusRecording;

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int64_t kFinalEscMs = 100'000;  // long after any exchange has ended

using gong::Mode;
using screens::Result;

std::vector<std::pair<int, int>> lines(int count) {
  std::vector<std::pair<int, int>> z;
  for (int i = 0; i < count; ++i) z.push_back({i % 37, i % 10});
  return z;
}

// A melody in the store, with its source named as a loaded file.
void melody(const Lines& lines, int tempo = 16) {
  store_melody(lines, tempo);
  z = 0;
  notenanz = 224;
  rest = "LIED.LID";
}

// What the melody store held, to show that an exchange left it as it was.
struct Snapshot {
  std::array<uint8_t, kLineSlots> no_, la_;
  int16_t z_, zmax_, r_ges_;
  std::string rest_;
  static Snapshot now() { return {no, la, z, zmax, r_ges, rest.str()}; }
  bool operator==(const Snapshot&) const = default;
};

std::string hex(const Bytes& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%.2X ", b);
    s += buf;
  }
  return s;
}

// A gong on COM1's simulated line, the UART set up as the transfer screen does it.
struct Rig {
  explicit Rig(gong_emu::Config config = {}) : port(kCom1, config) {
    EXPECT_EQ(gong::com_init(kCom1), gong::kInitOk);
  }
  gong_emu::DoorGong& gong() { return port.gong(); }
  // Runs the exchange; the final wait ends with an ESC at kFinalEscMs unless the test
  // scripted its own keys.
  Result xfer(Mode bb, bool final_esc = true) {
    if (final_esc) p.keys.at_ms(kFinalEscMs, key::Esc);
    try {
      return gong::gong_xfer(kCom1, bb);
    } catch (const platform::NothingScheduled&) {
      ADD_FAILURE() << "the exchange waited for something that never came";
      return Result::keep_waiting;
    }
  }
  int64_t ms() { return p.clock.now_us() / 1000; }

  TestPlatform p;
  sim::SimPort port;
};

gong_emu::Config with(gong_emu::Misbehaviour mb) {
  gong_emu::Config c;
  c.misbehave = std::move(mb);
  return c;
}

const std::string kOk = "ES WURDE VERGLICHEN! ALLES OK!!!!!";
const std::string kMismatch = "ES WURDE VERGLICHEN! MINDESTENS EIN FEHLER!!!!";
const std::string kLoaded = "Es ist die Melodie vom Gong jetzt im Programm";
const std::string kUnusable = "Der Gong hat eine unbrauchbare Melodie gesendet!";

}  // namespace

TEST(GongXfer, OneLineMelodyIsStoredAndFoundEqual) {
  Rig s;
  melody({{19, 5}});
  EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw);
  EXPECT_EQ(s.gong().received(), (Bytes{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(s.gong().sent(), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(s.gong().slot(0), (gong_emu::Melody{16, {{19, 5}}}));
  EXPECT_EQ(s.ms(), kFinalEscMs);  // the result stays until ESC

  EXPECT_TRUE(s.p.shows(17, 18, kOk));
  EXPECT_EQ(s.p.fg(17, 18), kYellow);
  EXPECT_EQ(s.p.bg(17, 18), kCyan);
  EXPECT_TRUE(s.p.shows(17, 20, "Die gesendeten Noten wurden richtig abgespeichert und"));
  EXPECT_TRUE(s.p.shows(17, 21, "sind mit den gesendeten identisch!"));
  EXPECT_TRUE(s.p.shows(17, 23, "Man muß das Unter-Programm abbrechen mit ESC!"));
  EXPECT_EQ(s.p.fg(17, 23), kRed);
  EXPECT_EQ(s.p.text_at(4, 12, 27), " fertig                    ");
  EXPECT_EQ(s.p.fg(5, 12), kLightGreen);
  EXPECT_EQ(s.p.bg(5, 12), kBlack);

  EXPECT_EQ(zmax, 0);
  EXPECT_EQ(no[1], 0xFF);  // the end-marker slot stays in the store
  EXPECT_EQ(la[1], 0xFF);
  EXPECT_FALSE(s.port.line().pc_rts());  // a complete receive pass leaves RTS off
  EXPECT_EQ(s.p.refusal_beeps(), 0);
}

TEST(GongXfer, AnAnswerThatDiffersFromTheBlockIsAMismatch) {
  const struct {
    const char* what;
    gong_emu::Misbehaviour mb;
  } cases[] = {
      {"one line less", {.line_change = -1}},
      {"one line more", {.line_change = +1}},
      {"another tempo", {.tempo = 17}},
      {"changed byte after FF", {.set_bytes = {{6, 0x00}}}},
      {"high bits on a length", {.set_bytes = {{2, 0x25}}}},
  };
  for (const auto& f : cases) {
    Rig s(with(f.mb));
    melody({{19, 5}, {0, 9}});
    const Snapshot before = Snapshot::now();
    EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw) << f.what;
    EXPECT_TRUE(s.p.shows(17, 18, kMismatch)) << f.what;
    EXPECT_TRUE(s.p.shows(17, 20, "Die gesendeten Noten wurden nicht richtig empfangen."))
        << f.what;
    EXPECT_TRUE(s.p.shows(17, 21, "Sie sind mit den gesendeten nicht identisch!")) << f.what;
    EXPECT_EQ(s.p.fg(17, 21), kRed) << f.what;
    auto after = Snapshot::now();
    after.no_[2] = before.no_[2], after.la_[2] = before.la_[2];  // the end marker
    EXPECT_TRUE(after == before) << f.what;
  }
}

TEST(GongXfer, ReadRequestIsTheSameWhateverTheStoreHolds) {
  for (int count : {1, 225}) {
    Rig s;
    melody(lines(count), 0xC0);
    s.xfer(Mode::read);
    EXPECT_EQ(s.gong().received(), (Bytes{0xAA, 0x55, 0x03, 0xC0})) << count;
  }
}

TEST(GongXfer, ReadOnlyTakesTheGongsMelodyOver) {
  const struct {
    const char* what;
    gong_emu::Melody in_gong;
    gong_emu::Misbehaviour mb;
    Bytes answer;
    std::vector<std::pair<int, int>> lines;
    int tempo;
  } cases[] = {
      {"one line",
       gong_emu::Melody{32, {{1, 9}}},
       gong_emu::Misbehaviour{.set_bytes = {{4, 0x00}}},
       Bytes{0x20, 0x01, 0x09, 0xFF, 0x00},
       {{1, 9}},
       32},
      {"length with high bits",
       gong_emu::Melody{5, {{36, 0x29}, {0, 1}}},
       gong_emu::Misbehaviour{},
       Bytes{5, 36, 0x29, 0, 1, 0xFF, 0x1F},
       {{36, 9}, {0, 1}},
       5},
      {"fastest tempo",
       gong_emu::Melody{16, {{0, 0}}},
       gong_emu::Misbehaviour{.tempo = 1},
       Bytes{1, 0, 0, 0xFF, 0x1F},
       {{0, 0}},
       1},
      {"slowest tempo",
       gong_emu::Melody{16, {{0, 0}}},
       gong_emu::Misbehaviour{.tempo = 50},
       Bytes{50, 0, 0, 0xFF, 0x1F},
       {{0, 0}},
       50},
  };
  for (const auto& f : cases) {
    Rig s(with(f.mb));
    s.gong().set_slot(0, f.in_gong);
    melody(lines(5));
    z = 2;
    EXPECT_EQ(s.xfer(Mode::read), Result::redraw) << f.what;
    EXPECT_EQ(s.gong().sent(), f.answer) << f.what;
    const int last = static_cast<int>(f.lines.size()) - 1;
    EXPECT_EQ(zmax, last) << f.what;
    EXPECT_EQ(z, last) << f.what;
    EXPECT_EQ(r_ges, f.tempo) << f.what;
    for (int i = 0; i <= last; ++i) {
      EXPECT_EQ(no[i], f.lines[i].first) << f.what << " line " << i;
      EXPECT_EQ(la[i], f.lines[i].second) << f.what << " line " << i;
    }
    EXPECT_EQ(rest, "aus dem Gong") << f.what;
    EXPECT_TRUE(s.p.shows(17, 18, kLoaded)) << f.what;
    EXPECT_TRUE(s.p.shows(17, 19, "geladen!")) << f.what;
    EXPECT_EQ(s.p.fg(17, 19), kYellow) << f.what;
    EXPECT_TRUE(s.p.shows(17, 23, "Man muß das Unter-Programm abbrechen mit ESC!")) << f.what;
    EXPECT_EQ(s.p.fg(17, 23), kRed) << f.what;
  }
}

TEST(GongXfer, UnusableAnswersLeaveTheMelodyAsItWas) {
  gong_emu::Melody too_long{16, {}};
  too_long.lines.assign(255, {19, 5});
  const struct {
    const char* what;
    gong_emu::Misbehaviour mb;
    bool also_when_storing;  // the gong answers a store block the same way
  } cases[] = {
      {"no line", {.no_line = true}, true},
      {"0xFF as tempo", {.set_bytes = {{0, 0xFF}}}, true},
      {"tempo 0", {.tempo = 0}, true},
      {"tempo 51", {.tempo = 51}, true},
      {"tempo of the read request", {.tempo = 0xC0}, true},
      {"first 0xFF on a length", {.set_bytes = {{2, 0xFF}}}, true},
      {"note above 36", {.set_bytes = {{1, 37}}}, true},
      {"length above 9", {.set_bytes = {{2, 0x0A}}}, true},
      {"notes and lengths out of range", {.out_of_range = true}, true},
      {"never ends", {.overlong_bytes = 2000}, true},
      {"more lines than the store holds", {}, false},
  };
  for (const auto& f : cases) {
    {
      Rig s(with(f.mb));
      if (!f.also_when_storing) s.gong().set_slot(0, too_long);
      melody(lines(3), 7);
      const Snapshot before = Snapshot::now();
      EXPECT_EQ(s.xfer(Mode::read), Result::redraw) << f.what;
      EXPECT_TRUE(Snapshot::now() == before) << f.what << ": the store changed";
      EXPECT_TRUE(s.p.shows(17, 18, kUnusable)) << f.what;
      EXPECT_EQ(s.p.fg(17, 18), kYellow) << f.what;
      EXPECT_TRUE(s.p.shows(17, 20, "Die Melodie im Programm bleibt, wie sie war.")) << f.what;
      EXPECT_EQ(s.p.fg(17, 20), kRed) << f.what;
      EXPECT_LE(s.gong().sent().size(), 551u) << f.what << ": the gong was not held";
    }
    if (f.also_when_storing) {
      Rig s(with(f.mb));
      melody(lines(3), 7);
      EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw) << f.what;
      EXPECT_TRUE(s.p.shows(17, 18, kMismatch)) << f.what;
    }
  }
}

TEST(GongXfer, LongestMelodyIsStoredAndFoundEqual) {
  Rig s;
  melody(lines(225), 1);
  EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw);
  EXPECT_EQ(s.gong().received().size(), 456u);
  EXPECT_EQ(s.gong().sent().size(), 453u);
  EXPECT_EQ(s.gong().slot(0).lines.size(), 225u);
  EXPECT_TRUE(s.p.shows(17, 18, kOk));
}

// ESC in any pass ends the exchange at once and leaves the melody and the name of its
// source as they were: also while the gong's melody is being read, nothing is taken over.
TEST(GongXfer, EscDuringAPassEndsTheExchangeAtOnce) {
  const struct {
    const char* what;
    Mode bb;
    int64_t esc_ms;
    const char* phase;
  } cases[] = {
      {"storing, sending", Mode::store_and_check, 1'000, "SENDEN!"},
      {"storing, receiving", Mode::store_and_check, 20'000, "EMPFANGEN!"},
      {"reading, sending", Mode::read, 250, "SENDEN!"},
      {"reading, receiving", Mode::read, 5'000, "EMPFANGEN!"},
  };
  for (const auto& f : cases) {
    Rig s;
    s.gong().set_slot(0, {9, std::vector<gong_emu::Line>(225, {3, 3})});
    melody(lines(225));
    const Snapshot before = Snapshot::now();
    s.p.keys.at_ms(f.esc_ms, key::Esc);
    EXPECT_EQ(s.xfer(f.bb, false), Result::redraw) << f.what;
    EXPECT_EQ(s.ms(), f.esc_ms) << f.what;
    EXPECT_TRUE(s.p.shows(17, 18, f.phase)) << f.what;
    EXPECT_EQ(rest, "LIED.LID") << f.what;
    auto after = Snapshot::now();
    after.no_[225] = before.no_[225], after.la_[225] = before.la_[225];  // the end marker
    EXPECT_TRUE(after == before) << f.what;
    EXPECT_TRUE(s.port.line().pc_rts()) << f.what;
    EXPECT_EQ(s.p.refusal_beeps(), 0) << f.what;
  }
}

TEST(GongXfer, OtherKeysStopTheExchangeWithABeepUntilEsc) {
  Rig s;
  melody(lines(225));
  BusRecording bus;
  s.p.keys.at_ms(1'000, {'x'});
  s.p.keys.at_ms(2'000, key::F1);  // two codes, two beeps
  s.p.keys.at_ms(9'000, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  const size_t until_key = s.gong().received().size();
  EXPECT_EQ(s.ms(), 9'000);
  EXPECT_EQ(s.p.refusal_beeps(), 3);
  ASSERT_FALSE(s.p.speaker.events.empty());
  EXPECT_EQ(s.p.speaker.events[0].t_us, 1'000'000);  // the beep comes at once
  // Nothing was sent after the key: 0.8 s of sending is about 23 bytes, not 456.
  EXPECT_GT(until_key, 10u);
  EXPECT_LT(until_key, 30u);

  // The hex field shows, in light red, the bytes of its current row: the last of those
  // written to the transmitter, nine to a row.
  Bytes sent_bytes;
  for (const auto& a : bus.accesses())
    if (a.write && a.port == kCom1 && !a.word) sent_bytes.push_back(a.value);
  EXPECT_EQ(sent_bytes.size(), until_key);
  const Bytes row_bytes(sent_bytes.end() - static_cast<long>(sent_bytes.size() % 9),
                        sent_bytes.end());
  EXPECT_EQ(s.p.text_at(4, 12, static_cast<int>(3 * row_bytes.size())), hex(row_bytes));
  EXPECT_EQ(s.p.fg(4, 12), kLightRed);
  EXPECT_EQ(s.p.bg(4, 12), kBlack);
}

TEST(GongXfer, ReceivedBytesShowInLightGreen) {
  Rig s;
  s.gong().set_slot(0, {9, std::vector<gong_emu::Line>(100, {3, 7})});
  BusRecording bus;
  s.p.keys.at_ms(3'000, key::Esc);
  s.xfer(Mode::read, false);
  Bytes received_text;
  for (const auto& a : bus.accesses())
    if (!a.write && a.port == kCom1) received_text.push_back(a.value);
  ASSERT_GT(received_text.size() % 9, 0u) << "choose another moment for ESC";
  const Bytes row_bytes(received_text.end() - static_cast<long>(received_text.size() % 9),
                        received_text.end());
  EXPECT_EQ(s.p.text_at(4, 12, static_cast<int>(3 * row_bytes.size())), hex(row_bytes));
  EXPECT_EQ(s.p.fg(4, 12), kLightGreen);
}

TEST(GongXfer, KeysAreAnsweredAtOnceWhileTheGongWithholdsCts) {
  Rig s(with({.withhold_cts = true}));
  melody({{19, 5}});
  s.p.keys.at_ms(1'234, {'a'});
  s.p.keys.at_ms(1'700, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  ASSERT_FALSE(s.p.speaker.events.empty());
  EXPECT_EQ(s.p.speaker.events[0].t_us, 1'234'000);
  EXPECT_EQ(s.ms(), 1'700);
  EXPECT_TRUE(s.gong().received().empty());
  EXPECT_TRUE(s.p.shows(17, 18, "SENDEN!"));
}

TEST(GongXfer, PhaseTextsNameWhatHappens) {
  // A gong that never answers keeps each mode in its receive phase; ESC ends it there.
  const struct {
    Mode bb;
    int64_t esc_ms;
    std::vector<std::pair<int, std::string>> lines;  // row, text from column 17
  } cases[] = {
      {Mode::store_and_check,
       100,
       {{18, "SENDEN!"},
        {19, "Es werden Daten ausgesendet und im Gong abgespeichert."},
        {20, "Man muß in dem schwarzen Fenster laufend HEX-Daten in"},
        {21, "Bewegung sehen!"},
        {22, "Wenn dies nicht der Fall sein sollte, stimmt etwas nicht!"},
        {23, "Dann muß man Abbrechen mit ESC!"}}},
      {Mode::read,
       100,
       {{18, "SENDEN!"},
        {19, "Es werden Daten ausgesendet damit der Gong seine"},
        {20, "Noten zurück sendet."},
        {21, "Man muß in dem schwarzen Fenster laufend HEX-Daten in"},
        {24, "Dann muß man Abbrechen mit ESC!"}}},
      {Mode::store_and_check,
       5'000,
       {{18, "EMPFANGEN!"},
        {19, "Es werden Daten empfangen zum Vergleichen."},
        {20, "Man muß in dem schwarzen Fenster laufend HEX-Daten in"},
        {23, "Dann muß man Abbrechen mit ESC!"}}},
      {Mode::read,
       5'000,
       {{18, "EMPFANGEN!"},
        {19, "Es werden die abgespeicherten Noten aus dem Gong"},
        {20, "empfangen."},
        {24, "Dann muß man Abbrechen mit ESC!"}}},
  };
  for (const auto& f : cases) {
    Rig s(with({.never_answer = true}));
    melody({{19, 5}});
    s.p.keys.at_ms(f.esc_ms, key::Esc);
    s.xfer(f.bb, false);
    for (const auto& [row, text] : f.lines) {
      EXPECT_TRUE(s.p.shows(17, row, text)) << f.esc_ms;
      EXPECT_EQ(s.p.fg(17, row), row == 18 ? kYellow : kRed) << text;
      EXPECT_EQ(s.p.bg(1, row), kCyan) << text;
    }
    EXPECT_EQ(s.p.text_at(1, 18, 16), std::string(16, ' '));
  }
}

TEST(GongXfer, TheFinalWaitBeepsAtEveryKeyButEsc) {
  Rig s;
  melody({{19, 5}});
  s.p.keys.at_ms(10'000, {'q', 13});
  s.p.keys.at_ms(11'000, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  EXPECT_EQ(s.p.refusal_beeps(), 2);
  EXPECT_EQ(s.ms(), 11'000);
}

TEST(GongXfer, TheKeyboardIsLookedAtBeforeTheUart) {
  // The send pass begins right after the 200 ms wait, with the transmitter free: an ESC
  // that is there by then ends the exchange before the UART is touched at all, not even
  // read, in both modes.
  for (const Mode bb : {Mode::store_and_check, Mode::read}) {
    Rig s;
    melody({{19, 5}});
    BusRecording bus;
    s.p.keys.at_ms(200, key::Esc);
    EXPECT_EQ(s.xfer(bb, false), Result::redraw);
    for (const auto& a : bus.accesses())
      EXPECT_FALSE(a.port >= kCom1 && a.port < kCom1 + platform::serial::kPortSpan)
          << "the UART was used before the key check: " << a;
    EXPECT_EQ(s.p.text_at(4, 12, 27), std::string(27, ' '));
  }
}

namespace {

// A UART stand-in that always grants sending and answers a read request in two bursts
// that lie in its receive queue at once: the first after the request, the second as soon
// as RTS goes on again. It notes each write of the modem control register together with
// the number of bytes waiting at that moment.
struct TwoBursts final : platform::serial::PortDevice {
  Bytes first_burst, second_burst;
  std::deque<uint8_t> waiting;
  std::vector<std::pair<uint8_t, size_t>> mcr;  // value, bytes waiting
  uint8_t read(int offset) override {
    if (offset == 5) return static_cast<uint8_t>(0x60 | (waiting.empty() ? 0 : 1));
    if (offset == 6) return 0x10;
    if (offset == 0 && !waiting.empty()) {
      const uint8_t b = waiting.front();
      waiting.pop_front();
      return b;
    }
    return 0;
  }
  void write(int offset, uint8_t value) override {
    if (offset == 0 && value == 0xC0) waiting.assign(first_burst.begin(), first_burst.end());
    if (offset == 4) {
      mcr.push_back({value, waiting.size()});
      if (value == 0x02 && !second_burst.empty()) {
        waiting.insert(waiting.end(), second_burst.begin(), second_burst.end());
        second_burst.clear();
      }
    }
  }
  platform::serial::WaitHint wait_hint(platform::serial::Await) override { return {}; }
};

}  // namespace

TEST(GongXfer, BytesWaitingBackToBackAreTakenWithoutRaisingRts) {
  TestPlatform p;
  TwoBursts uart;
  uart.first_burst = {0x20, 0x01, 0x09};
  uart.second_burst = {0x02, 0x03, 0xFF, 0x00};
  platform::serial::attach(kCom1, uart);
  melody({{19, 5}});
  p.keys.at_ms(kFinalEscMs, key::Esc);
  EXPECT_EQ(gong::gong_xfer(kCom1, Mode::read), Result::redraw);
  platform::serial::detach(kCom1, &uart);
  // RTS off before the first byte of each burst, on again only with the receiver empty,
  // and off after the last byte.
  const std::vector<std::pair<uint8_t, size_t>> want{{0x00, 3}, {0x02, 0}, {0x00, 4}};
  EXPECT_EQ(uart.mcr, want);
  EXPECT_EQ(zmax, 1);
  EXPECT_EQ(no[1], 2);
  EXPECT_EQ(la[1], 3);
}

namespace {

// A pseudo-terminal as COM1: the editor's side is the slave; the test holds the master
// and takes it away at a moment of virtual time, as if the adapter were pulled out.
struct Pty {
  Pty(platform::VirtualClock& clock, int64_t gone_us) : clock_(clock) {
    source_ = clock_.add_source(
        {[this, gone_us] { return pair.master >= 0 ? gone_us : platform::kForever; },
         [this, gone_us](int64_t t) {
           if (t >= gone_us) unplug();
         }});
  }
  ~Pty() { clock_.remove_source(source_); }
  void unplug() {
    if (pair.master >= 0) close(pair.master);
    pair.master = -1;
  }
  platform::VirtualClock& clock_;
  PtyPair pair;
  ComSettings com{{pair.slave_path.c_str(), "none", "none", "none"}};
  int source_ = 0;
};

}  // namespace

TEST(GongXfer, APortThatFailsEndsTheExchangeWithAMessage) {
  const struct {
    const char* what;
    Mode bb;
    int64_t gone_ms;  // when the device goes away
  } cases[] = {
      {"storing, sending", Mode::store_and_check, 0},
      {"reading, receiving", Mode::read, 1'000},
  };
  for (const auto& f : cases) {
    TestPlatform p;
    Pty pty(p.clock, f.gone_ms * 1000);
    const uint16_t adr = gong::com_adr('1');
    ASSERT_EQ(gong::com_init(adr), gong::kInitOk) << f.what;
    melody({{19, 5}});
    const Snapshot before = Snapshot::now();
    p.keys.at_ms(5'000, {'x'});
    p.keys.at_ms(kFinalEscMs, key::Esc);
    EXPECT_EQ(gong::gong_xfer(adr, f.bb), Result::redraw) << f.what;
    EXPECT_EQ(p.clock.now_us(), kFinalEscMs * 1000) << f.what << ": the message waits for ESC";
    EXPECT_EQ(p.refusal_beeps(), 1) << f.what;
    EXPECT_TRUE(p.shows(17, 18, "FEHLER AM COM-PORT! DIE ÜBERTRAGUNG IST ABGEBROCHEN!")) << f.what;
    EXPECT_EQ(p.fg(17, 18), kYellow) << f.what;
    EXPECT_NE(p.row(20).find("Ein-/Ausgabefehler"), std::string::npos) << p.row(20);
    EXPECT_EQ(p.fg(17, 20), kRed) << f.what;
    for (int row = 19; row <= 25; ++row)  // every text from column 17, none wrapped mid-word
      EXPECT_GE(p.row(row).find_first_not_of(' '), 16u) << "row " << row << ": " << p.row(row);
    auto after = Snapshot::now();
    after.no_[1] = before.no_[1], after.la_[1] = before.la_[1];  // the end marker
    EXPECT_TRUE(after == before) << f.what << ": the melody or its name changed";
  }
}

// The melody the gong's read-back replaces is kept when it was unsaved (as after every
// command of the main loop, its copy made ahead), and only then; a read-back that takes
// nothing over keeps nothing.
TEST(GongXfer, ReadOnlyKeepsTheUnsavedMelodyItReplaces) {
  const struct {
    const char* what;
    bool saved;
    bool gong_answers;
    bool copy;
  } cases[] = {
      {"unsaved, taken over", false, true, true},
      {"saved", true, true, false},
      {"unsaved, the answer unusable", false, false, false},
  };
  const std::filesystem::path state =
      std::filesystem::temp_directory_path() / ("gong-state-" + std::to_string(getpid()));
  for (const auto& c : cases) {
    std::filesystem::remove_all(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    files::emergency_copy_prepare();
    Rig s(with(c.gong_answers ? gong_emu::Misbehaviour{} : gong_emu::Misbehaviour{.tempo = 0}));
    s.gong().set_slot(0, {32, {{1, 9}}});
    melody(lines(5));
    if (c.saved) model::melody_settled();
    files::melody_maybe_changed();
    const auto before = files::melody_image();
    s.xfer(Mode::read);
    const auto copy = state / "tuergong" / "RET00001.LID";
    EXPECT_EQ(std::filesystem::exists(copy), c.copy) << c.what;
    if (c.copy) {
      std::ifstream in(copy, std::ios::binary);
      EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), before) << c.what;
    }
  }
  std::filesystem::remove_all(state);
  unsetenv("XDG_STATE_HOME");
}
