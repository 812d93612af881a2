// The exchange with the door gong on the simulated null-modem line, in virtual time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "emulator/door_gong.h"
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

using editor::Result;
using gong::Mode;

std::vector<std::pair<int, int>> zeilen(int anzahl) {
  std::vector<std::pair<int, int>> z;
  for (int i = 0; i < anzahl; ++i) z.push_back({i % 37, i % 10});
  return z;
}

// A melody in the store, with its source named as a loaded file.
void melodie(const std::vector<std::pair<int, int>>& lines, int tempo = 16) {
  zmax = static_cast<int16_t>(lines.size() - 1);
  z = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    no[i] = static_cast<uint8_t>(lines[i].first);
    la[i] = static_cast<uint8_t>(lines[i].second);
  }
  r_ges = static_cast<int16_t>(tempo);
  notenanz = 224;
  rest = "LIED.LID";
}

// What the melody store held, to show that an exchange left it as it was.
struct Abbild {
  std::array<uint8_t, kLineSlots> no_, la_;
  int16_t z_, zmax_, r_ges_;
  std::string rest_;
  static Abbild jetzt() { return {no, la, z, zmax, r_ges, rest.str()}; }
  bool operator==(const Abbild&) const = default;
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
struct Strecke {
  explicit Strecke(gong_emu::Config config = {}) : port(kCom1, config) {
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
  std::string headline() const { return p.text_at(17, 18, 60); }

  TestPlatform p;
  sim::SimPort port;
};

gong_emu::Config mit(gong_emu::Misbehaviour mb) {
  gong_emu::Config c;
  c.misbehave = std::move(mb);
  return c;
}

const std::string kOk = "ES WURDE VERGLICHEN! ALLES OK!!!!!";
const std::string kFehler = "ES WURDE VERGLICHEN! MINDESTENS EIN FEHLER!!!!";
const std::string kGeladen = "Es ist die Melodie vom Gong jetzt im Programm";
const std::string kUnbrauchbar = "Der Gong hat eine unbrauchbare Melodie gesendet!";

}  // namespace

TEST(GongXfer, OneLineMelodyIsStoredAndFoundEqual) {
  Strecke s;
  melodie({{19, 5}});
  EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw);
  EXPECT_EQ(s.gong().received(), (Bytes{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(s.gong().sent(), (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
  EXPECT_EQ(s.gong().slot(0), (gong_emu::Melody{16, {{19, 5}}}));
  EXPECT_EQ(s.ms(), kFinalEscMs);  // the result stays until ESC

  EXPECT_TRUE(s.p.shows(17, 18, kOk));
  EXPECT_EQ(s.p.fg(17, 18), 14);
  EXPECT_EQ(s.p.bg(17, 18), 3);
  EXPECT_TRUE(s.p.shows(17, 20, "Die gesendeten Noten wurden richtig abgespeichert und"));
  EXPECT_TRUE(s.p.shows(17, 21, "sind mit den gesendeten identisch!"));
  EXPECT_TRUE(s.p.shows(17, 23, "Man muß das Unter-Programm abbrechen mit ESC!"));
  EXPECT_EQ(s.p.fg(17, 23), 4);
  EXPECT_EQ(s.p.text_at(4, 12, 27), " fertig                    ");
  EXPECT_EQ(s.p.fg(5, 12), 10);
  EXPECT_EQ(s.p.bg(5, 12), 0);

  EXPECT_EQ(zmax, 0);
  EXPECT_EQ(no[1], 0xFF);  // the end-marker slot stays in the store
  EXPECT_EQ(la[1], 0xFF);
  EXPECT_FALSE(s.port.line().pc_rts());  // a complete receive pass leaves RTS off
  EXPECT_EQ(s.p.refusal_beeps(), 0);
}

TEST(GongXfer, AnAnswerThatDiffersFromTheBlockIsAMismatch) {
  const struct {
    const char* was;
    gong_emu::Misbehaviour mb;
  } faelle[] = {
      {"one line less", {.line_change = -1}},
      {"one line more", {.line_change = +1}},
      {"another tempo", {.tempo = 17}},
      {"changed byte after FF", {.set_bytes = {{6, 0x00}}}},
      {"high bits on a length", {.set_bytes = {{2, 0x25}}}},
  };
  for (const auto& f : faelle) {
    Strecke s(mit(f.mb));
    melodie({{19, 5}, {0, 9}});
    const Abbild vorher = Abbild::jetzt();
    EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw) << f.was;
    EXPECT_TRUE(s.p.shows(17, 18, kFehler)) << f.was;
    EXPECT_TRUE(s.p.shows(17, 20, "Die gesendeten Noten wurden nicht richtig empfangen.")) << f.was;
    EXPECT_TRUE(s.p.shows(17, 21, "Sie sind mit den gesendeten nicht identisch!")) << f.was;
    EXPECT_EQ(s.p.fg(17, 21), 4) << f.was;
    auto nachher = Abbild::jetzt();
    nachher.no_[2] = vorher.no_[2], nachher.la_[2] = vorher.la_[2];  // the end marker
    EXPECT_TRUE(nachher == vorher) << f.was;
  }
}

TEST(GongXfer, ReadRequestIsTheSameWhateverTheStoreHolds) {
  for (int anzahl : {1, 225}) {
    Strecke s;
    melodie(zeilen(anzahl), 0xC0);
    s.xfer(Mode::read);
    EXPECT_EQ(s.gong().received(), (Bytes{0xAA, 0x55, 0x03, 0xC0})) << anzahl;
  }
}

TEST(GongXfer, ReadOnlyTakesTheGongsMelodyOver) {
  const struct {
    const char* was;
    gong_emu::Melody im_gong;
    gong_emu::Misbehaviour mb;
    Bytes antwort;
    std::vector<std::pair<int, int>> zeilen;
    int tempo;
  } faelle[] = {
      {"one line",
       {32, {{1, 9}}},
       {.set_bytes = {{4, 0x00}}},
       {0x20, 0x01, 0x09, 0xFF, 0x00},
       {{1, 9}},
       32},
      {"length with high bits",
       {5, {{36, 0x29}, {0, 1}}},
       {},
       {5, 36, 0x29, 0, 1, 0xFF, 0x1F},
       {{36, 9}, {0, 1}},
       5},
      {"fastest tempo", {16, {{0, 0}}}, {.tempo = 1}, {1, 0, 0, 0xFF, 0x1F}, {{0, 0}}, 1},
      {"slowest tempo", {16, {{0, 0}}}, {.tempo = 50}, {50, 0, 0, 0xFF, 0x1F}, {{0, 0}}, 50},
  };
  for (const auto& f : faelle) {
    Strecke s(mit(f.mb));
    s.gong().set_slot(0, f.im_gong);
    melodie(zeilen(5));
    z = 2;
    EXPECT_EQ(s.xfer(Mode::read), Result::redraw) << f.was;
    EXPECT_EQ(s.gong().sent(), f.antwort) << f.was;
    const int letzte = static_cast<int>(f.zeilen.size()) - 1;
    EXPECT_EQ(zmax, letzte) << f.was;
    EXPECT_EQ(z, letzte) << f.was;
    EXPECT_EQ(r_ges, f.tempo) << f.was;
    for (int i = 0; i <= letzte; ++i) {
      EXPECT_EQ(no[i], f.zeilen[i].first) << f.was << " line " << i;
      EXPECT_EQ(la[i], f.zeilen[i].second) << f.was << " line " << i;
    }
    EXPECT_EQ(rest, "aus dem Gong") << f.was;
    EXPECT_TRUE(s.p.shows(17, 18, kGeladen)) << f.was;
    EXPECT_TRUE(s.p.shows(17, 19, "geladen!")) << f.was;
    EXPECT_EQ(s.p.fg(17, 19), 14) << f.was;
    EXPECT_TRUE(s.p.shows(17, 23, "Man muß das Unter-Programm abbrechen mit ESC!")) << f.was;
    EXPECT_EQ(s.p.fg(17, 23), 4) << f.was;
  }
}

TEST(GongXfer, UnusableAnswersLeaveTheMelodyAsItWas) {
  gong_emu::Melody zu_lang{16, {}};
  zu_lang.lines.assign(255, {19, 5});
  const struct {
    const char* was;
    gong_emu::Misbehaviour mb;
    bool auch_beim_speichern;  // the gong answers a store block the same way
  } faelle[] = {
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
  for (const auto& f : faelle) {
    {
      Strecke s(mit(f.mb));
      if (!f.auch_beim_speichern) s.gong().set_slot(0, zu_lang);
      melodie(zeilen(3), 7);
      const Abbild vorher = Abbild::jetzt();
      EXPECT_EQ(s.xfer(Mode::read), Result::redraw) << f.was;
      EXPECT_TRUE(Abbild::jetzt() == vorher) << f.was << ": the store changed";
      EXPECT_TRUE(s.p.shows(17, 18, kUnbrauchbar)) << f.was;
      EXPECT_EQ(s.p.fg(17, 18), 14) << f.was;
      EXPECT_TRUE(s.p.shows(17, 20, "Die Melodie im Programm bleibt, wie sie war.")) << f.was;
      EXPECT_EQ(s.p.fg(17, 20), 4) << f.was;
      EXPECT_LE(s.gong().sent().size(), 551u) << f.was << ": the gong was not held";
    }
    if (f.auch_beim_speichern) {
      Strecke s(mit(f.mb));
      melodie(zeilen(3), 7);
      EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw) << f.was;
      EXPECT_TRUE(s.p.shows(17, 18, kFehler)) << f.was;
    }
  }
}

TEST(GongXfer, LongestMelodyIsStoredAndFoundEqual) {
  Strecke s;
  melodie(zeilen(225), 1);
  EXPECT_EQ(s.xfer(Mode::store_and_check), Result::redraw);
  EXPECT_EQ(s.gong().received().size(), 456u);
  EXPECT_EQ(s.gong().sent().size(), 453u);
  EXPECT_EQ(s.gong().slot(0).lines.size(), 225u);
  EXPECT_TRUE(s.p.shows(17, 18, kOk));
}

TEST(GongXfer, EscDuringAPassEndsTheExchangeAtOnce) {
  const struct {
    const char* was;
    Mode bb;
    int64_t esc_ms;
    const char* phase;
    const char* rest_danach;
  } faelle[] = {
      {"storing, sending", Mode::store_and_check, 1'000, "SENDEN!", "LIED.LID"},
      {"storing, receiving", Mode::store_and_check, 20'000, "EMPFANGEN!", "LIED.LID"},
      {"reading, sending", Mode::read, 250, "SENDEN!", "LIED.LID"},
      {"reading, receiving", Mode::read, 5'000, "EMPFANGEN!", "aus dem Gong"},
  };
  for (const auto& f : faelle) {
    Strecke s;
    s.gong().set_slot(0, {9, std::vector<gong_emu::Line>(225, {3, 3})});
    melodie(zeilen(225));
    const Abbild vorher = Abbild::jetzt();
    s.p.keys.at_ms(f.esc_ms, key::Esc);
    EXPECT_EQ(s.xfer(f.bb, false), Result::redraw) << f.was;
    EXPECT_EQ(s.ms(), f.esc_ms) << f.was;
    EXPECT_TRUE(s.p.shows(17, 18, f.phase)) << f.was;
    EXPECT_EQ(rest, f.rest_danach) << f.was;
    auto nachher = Abbild::jetzt();
    nachher.no_[225] = vorher.no_[225], nachher.la_[225] = vorher.la_[225];  // the end marker
    nachher.rest_ = vorher.rest_;
    EXPECT_TRUE(nachher == vorher) << f.was;
    EXPECT_TRUE(s.port.line().pc_rts()) << f.was;
    EXPECT_EQ(s.p.refusal_beeps(), 0) << f.was;
  }
}

TEST(GongXfer, OtherKeysStopTheExchangeWithABeepUntilEsc) {
  Strecke s;
  melodie(zeilen(225));
  BusRecording bus;
  s.p.keys.at_ms(1'000, {'x'});
  s.p.keys.at_ms(2'000, key::F1);  // two codes, two beeps
  s.p.keys.at_ms(9'000, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  const size_t bis_zur_taste = s.gong().received().size();
  EXPECT_EQ(s.ms(), 9'000);
  EXPECT_EQ(s.p.refusal_beeps(), 3);
  ASSERT_FALSE(s.p.speaker.events.empty());
  EXPECT_EQ(s.p.speaker.events[0].t_us, 1'000'000);  // the beep comes at once
  // Nothing was sent after the key: 0.8 s of sending is about 23 bytes, not 456.
  EXPECT_GT(bis_zur_taste, 10u);
  EXPECT_LT(bis_zur_taste, 30u);

  // The hex field shows, in light red, the bytes of its current row: the last of those
  // written to the transmitter, nine to a row.
  Bytes gesendet;
  for (const auto& a : bus.accesses())
    if (a.write && a.port == kCom1 && !a.word) gesendet.push_back(a.value);
  EXPECT_EQ(gesendet.size(), bis_zur_taste);
  const Bytes zeile(gesendet.end() - static_cast<long>(gesendet.size() % 9), gesendet.end());
  EXPECT_EQ(s.p.text_at(4, 12, static_cast<int>(3 * zeile.size())), hex(zeile));
  EXPECT_EQ(s.p.fg(4, 12), 12);
  EXPECT_EQ(s.p.bg(4, 12), 0);
}

TEST(GongXfer, ReceivedBytesShowInLightGreen) {
  Strecke s;
  s.gong().set_slot(0, {9, std::vector<gong_emu::Line>(100, {3, 7})});
  BusRecording bus;
  s.p.keys.at_ms(3'000, key::Esc);
  s.xfer(Mode::read, false);
  Bytes empfangen;
  for (const auto& a : bus.accesses())
    if (!a.write && a.port == kCom1) empfangen.push_back(a.value);
  ASSERT_GT(empfangen.size() % 9, 0u) << "choose another moment for ESC";
  const Bytes zeile(empfangen.end() - static_cast<long>(empfangen.size() % 9), empfangen.end());
  EXPECT_EQ(s.p.text_at(4, 12, static_cast<int>(3 * zeile.size())), hex(zeile));
  EXPECT_EQ(s.p.fg(4, 12), 10);
}

TEST(GongXfer, KeysAreAnsweredAtOnceWhileTheGongWithholdsCts) {
  Strecke s(mit({.withhold_cts = true}));
  melodie({{19, 5}});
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
    std::vector<std::pair<int, std::string>> zeilen;  // row, text from column 17
  } faelle[] = {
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
  for (const auto& f : faelle) {
    Strecke s(mit({.never_answer = true}));
    melodie({{19, 5}});
    s.p.keys.at_ms(f.esc_ms, key::Esc);
    s.xfer(f.bb, false);
    for (const auto& [row, text] : f.zeilen) {
      EXPECT_TRUE(s.p.shows(17, row, text)) << f.esc_ms;
      EXPECT_EQ(s.p.fg(17, row), row == 18 ? 14 : 4) << text;
      EXPECT_EQ(s.p.bg(1, row), 3) << text;
    }
    EXPECT_EQ(s.p.text_at(1, 18, 16), std::string(16, ' '));
  }
}

TEST(GongXfer, TheFinalWaitBeepsAtEveryKeyButEsc) {
  Strecke s;
  melodie({{19, 5}});
  s.p.keys.at_ms(10'000, {'q', 13});
  s.p.keys.at_ms(11'000, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  EXPECT_EQ(s.p.refusal_beeps(), 2);
  EXPECT_EQ(s.ms(), 11'000);
}

TEST(GongXfer, TheKeyboardIsLookedAtBeforeTheUart) {
  // The send pass begins right after the 200 ms wait, with the transmitter free: an ESC
  // that is there by then ends the exchange before the first byte.
  Strecke s;
  melodie({{19, 5}});
  BusRecording bus;
  s.p.keys.at_ms(200, key::Esc);
  EXPECT_EQ(s.xfer(Mode::store_and_check, false), Result::redraw);
  for (const auto& a : bus.accesses()) EXPECT_FALSE(a.write && a.port == kCom1) << a;
  EXPECT_EQ(s.p.text_at(4, 12, 27), std::string(27, ' '));
}

namespace {

// A UART stand-in that always grants sending and answers a read request in two bursts
// that lie in its receive queue at once: the first after the request, the second as soon
// as RTS goes on again. It notes each write of the modem control register together with
// the number of bytes waiting at that moment.
struct ZweiSchuebe final : platform::serial::PortDevice {
  Bytes erster, zweiter;
  std::deque<uint8_t> wartend;
  std::vector<std::pair<uint8_t, size_t>> mcr;  // value, bytes waiting
  uint8_t read(int offset) override {
    if (offset == 5) return static_cast<uint8_t>(0x60 | (wartend.empty() ? 0 : 1));
    if (offset == 6) return 0x10;
    if (offset == 0 && !wartend.empty()) {
      const uint8_t b = wartend.front();
      wartend.pop_front();
      return b;
    }
    return 0;
  }
  void write(int offset, uint8_t value) override {
    if (offset == 0 && value == 0xC0) wartend.assign(erster.begin(), erster.end());
    if (offset == 4) {
      mcr.push_back({value, wartend.size()});
      if (value == 0x02 && !zweiter.empty()) {
        wartend.insert(wartend.end(), zweiter.begin(), zweiter.end());
        zweiter.clear();
      }
    }
  }
  platform::serial::WaitHint wait_hint() override { return {}; }
};

}  // namespace

TEST(GongXfer, BytesWaitingBackToBackAreTakenWithoutRaisingRts) {
  TestPlatform p;
  ZweiSchuebe uart;
  uart.erster = {0x20, 0x01, 0x09};
  uart.zweiter = {0x02, 0x03, 0xFF, 0x00};
  platform::serial::attach(kCom1, uart);
  melodie({{19, 5}});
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
  Pty(platform::VirtualClock& clock, int64_t weg_us) : clock_(clock) {
    source_ = clock_.add_source(
        {[this, weg_us] { return pair.master >= 0 ? weg_us : platform::kForever; },
         [this, weg_us](int64_t t) {
           if (t >= weg_us) abziehen();
         }});
  }
  ~Pty() { clock_.remove_source(source_); }
  void abziehen() {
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
    const char* was;
    Mode bb;
    int64_t weg_ms;  // when the device goes away
  } faelle[] = {
      {"storing, sending", Mode::store_and_check, 0},
      {"reading, receiving", Mode::read, 1'000},
  };
  for (const auto& f : faelle) {
    TestPlatform p;
    Pty pty(p.clock, f.weg_ms * 1000);
    const uint16_t adr = gong::com_adr('1');
    ASSERT_EQ(gong::com_init(adr), gong::kInitOk) << f.was;
    melodie({{19, 5}});
    const Abbild vorher = Abbild::jetzt();
    p.keys.at_ms(5'000, {'x'});
    p.keys.at_ms(kFinalEscMs, key::Esc);
    EXPECT_EQ(gong::gong_xfer(adr, f.bb), Result::redraw) << f.was;
    EXPECT_EQ(p.clock.now_us(), kFinalEscMs * 1000) << f.was << ": the message waits for ESC";
    EXPECT_EQ(p.refusal_beeps(), 1) << f.was;
    EXPECT_TRUE(p.shows(17, 18, "FEHLER AM COM-PORT! DIE ÜBERTRAGUNG IST ABGEBROCHEN!")) << f.was;
    EXPECT_EQ(p.fg(17, 18), 14) << f.was;
    EXPECT_NE(p.row(20).find("Ein-/Ausgabefehler"), std::string::npos) << p.row(20);
    EXPECT_EQ(p.fg(17, 20), 4) << f.was;
    auto nachher = Abbild::jetzt();
    nachher.no_[1] = vorher.no_[1], nachher.la_[1] = vorher.la_[1];  // the end marker
    EXPECT_TRUE(nachher == vorher) << f.was << ": the melody or its name changed";
  }
}
