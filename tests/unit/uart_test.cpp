#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "gong/uart.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/port_bus.h"
#include "platform/serial/uart_8250.h"
#include "sim/sim_port.h"
#include "support/serial_support.h"
#include "support/test_platform.h"

using namespace testing_support;
using platform::serial::BusAccess;
using platform::serial::BusRecording;
using sim::SimPort;

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int64_t kCharAt300Us = 33'334;  // ten bit times at 300 baud, rounded up

// Builds the expected record of a bus write. The last flag marks a byte that went out as half of a
// 16-bit write, which is recorded as two accesses at neighbouring ports.
BusAccess out(uint16_t port, uint8_t v, bool word = false) { return {true, port, v, word}; }
BusAccess in(uint16_t port, uint8_t v) { return {false, port, v, false}; }

// A UART stand-in whose line status reads follow a script (the last value repeats).
struct ScriptedLsr final : platform::serial::PortDevice {
  // Must hold at least one value before the first status read, because front() on an empty deque
  // is undefined.
  std::deque<uint8_t> lsr;
  uint8_t read(int offset) override {
    // Offset 5 is the line status register; the other registers read as zero and do not use up the
    // script.
    if (offset != 5) return 0;
    const uint8_t v = lsr.front();
    if (lsr.size() > 1) lsr.pop_front();
    return v;
  }
  void write(int, uint8_t) override {}
  platform::serial::WaitHint wait_hint(platform::serial::Await) override { return {}; }
};

}  // namespace

TEST(Uart, SetUpOfCom1WritesTheRegisterSequenceAndReadsTheStatus) {
  TestPlatform p;
  ComSettings com{{"sim", "none", "none", "none"}};
  const uint16_t adr = gong::com_adr('1');
  ASSERT_EQ(adr, kCom1);
  BusRecording bus;
  EXPECT_EQ(gong::com_init(adr), gong::kInitOk);
  // The divisor 384 is 0x180, so the word write puts 0x80 at 0x3F8 and 0x01 at 0x3F9 while bit 7
  // of 0x3FB opens the divisor latch. The first status read finds no byte waiting (bit 0 clear),
  // so no data read follows; the second one, after RTS goes on, supplies the result.
  const std::vector<BusAccess> want{
      out(0x3FB, 0x80), out(0x3F8, 0x80, true), out(0x3F9, 0x01, true), out(0x3FB, 0x00),
      out(0x3FB, 0x03), in(0x3FD, 0x60),        out(0x3FC, 0x02),       in(0x3FD, 0x60),
  };
  EXPECT_EQ(bus.accesses(), want);
}

// A line with no peer: idle receiver, an empty transmitter, the modem inputs the test sets
// (CTS on unless told otherwise), and the rates and formats it is given.
struct RecordingLine final : platform::serial::SerialLine {
  std::vector<std::pair<uint16_t, uint8_t>> settings;
  uint8_t lines = platform::serial::modem::cts;
  void set_line(uint16_t divisor, uint8_t format) override {
    // Logs repeats too, so a test can tell one call from several.
    settings.push_back({divisor, format});
  }
  void set_modem_control(uint8_t) override {}
  uint8_t modem_lines() override { return lines; }
  bool rx_ready() override { return false; }
  uint8_t rx_take() override { return 0; }
  bool tx_holding_empty() override { return true; }
  bool tx_empty() override { return true; }
  void tx_put(uint8_t) override {}
  platform::serial::WaitHint wait_hint(platform::serial::Await) override { return {}; }
};

TEST(Uart, EachSetUpGivesTheDevice300Baud8N1OnceAndNoOtherFormat) {
  TestPlatform p;
  auto line = std::make_unique<RecordingLine>();
  // Taken before the move, since the Uart8250 then owns the line; it stays valid only as long as
  // `uart` lives.
  RecordingLine& seen = *line;
  platform::serial::Uart8250 uart(std::move(line));
  platform::serial::attach(kCom1, uart);
  EXPECT_EQ(gong::com_init(kCom1), gong::kInitOk);
  EXPECT_EQ(gong::com_init(kCom1), gong::kInitOk);  // a device opened anew takes it again
  platform::serial::detach(kCom1, &uart);
  // 115200 / 384 gives 300 baud, and 0x03 is 8N1. One entry per set-up also shows that the passing
  // values in the line control register, 0x80 and 0x00, never reach the line as formats.
  const std::vector<std::pair<uint16_t, uint8_t>> want{{384, 0x03}, {384, 0x03}};
  EXPECT_EQ(seen.settings, want);
}

TEST(Uart, BaseAddressesComeFromTheTableEntryOfEachPort) {
  TestPlatform p;
  ComSettings com{{"none", "sim", "none", "sim"}};
  EXPECT_EQ(gong::com_adr('1'), 0);
  EXPECT_EQ(gong::com_adr('2'), 0x2F8);
  EXPECT_EQ(gong::com_adr('3'), 0);
  EXPECT_EQ(gong::com_adr('4'), 0x2E8);
  // Each port has a two-byte entry, so the fourth lies at offset 2 * 3 = 6.
  EXPECT_EQ(platform::serial::peek_word(platform::serial::kBiosSegment, 6),
            0x2E8);  // physical address 0x406
}

TEST(Uart, BytesWaitingBeforeSetUpAreDropped) {
  TestPlatform p;
  SimPort port(kCom1);
  gong::com_init(kCom1);
  // A read request makes the gong answer; the answer lies in the receiver before set-up.
  for (uint8_t b : {0xAA, 0x55, 0x03, 0xC0}) {
    while (!gong::tx_ready(kCom1)) gong::tx_wait(kCom1);
    gong::tx_put(kCom1, b);
  }
  while (!gong::rx_ready(kCom1)) gong::rx_wait(kCom1);
  gong::rts_off(kCom1);  // hold the rest of the answer back
  // Ten character times let a byte already on its way finish, so the receiver's content is settled
  // before the second set-up.
  p.clock.advance_to(p.clock.now_us() + 10 * kCharAt300Us);
  ASSERT_TRUE(gong::rx_ready(kCom1));

  EXPECT_EQ(gong::com_init(kCom1), gong::kInitOk);
  EXPECT_FALSE(gong::rx_ready(kCom1));
}

TEST(Uart, StatusOtherThan60FailsAndTheErrorScreenShowsItInHex) {
  const struct {
    const char* what;
    uint8_t status;
    const char* shown;
  } cases[] = {
      {"byte arrived after emptying", 0x61, "des COM-Port's -->Status: 61 jetzt!"},
      {"transmitter still shifting", 0x20, "des COM-Port's -->Status: 20 jetzt!"},
      {"nothing answers", 0xFF, "des COM-Port's -->Status: FF jetzt!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPlatform p;
    ComSettings com{{"none", "none", "none", "none"}};
    ScriptedLsr scripted;
    SimPort sim(kCom1);
    uint16_t adr = 0x3E8;  // nothing there: the bus reads all ones
    if (c.status == 0x61) {
      // The first read reports an empty receiver and ends the emptying; the next one returns 0x61,
      // with a byte waiting again, and becomes the result.
      scripted.lsr = {0x60, 0x61};
      platform::serial::attach(0x2F8, scripted);
      adr = 0x2F8;
    } else if (c.status == 0x20) {
      gong::com_init(kCom1);
      // The byte moves on into the shift register, so the holding register is empty (0x20) but the
      // transmitter is not (0x40 clear). Set-up has to follow at once, before the character time
      // has passed.
      gong::tx_put(kCom1, 0x00);
      adr = kCom1;
    }
    const uint8_t status = gong::com_init(adr);
    // Runs in all three cases, and before `scripted` goes out of scope.
    platform::serial::detach(0x2F8, &scripted);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(status, gong::kInitOk);

    // Queued beforehand because the error screen takes a key before it returns; the read count
    // below confirms it takes exactly one.
    p.keys.type({'x'});
    gong::init_error_screen(status);
    EXPECT_TRUE(p.shows(3, 9, "Irgend etwas stimmt nicht bei der Initialisierung"));
    EXPECT_TRUE(p.shows(3, 11, c.shown));
    EXPECT_TRUE(p.shows(3, 14, "Man muß abbrechen! WEITER MIT BELIEBIGER TASTE!"));
    EXPECT_EQ(p.fg(3, 9), kBlack);
    EXPECT_EQ(p.bg(3, 9), kLightGray);
    // The bottom right cell shows that the background covers the screen beyond the text.
    EXPECT_EQ(p.bg(80, 25), kLightGray);
    EXPECT_EQ(p.keys.reads(), 1);
  }
}

TEST(Uart, WithCtsOffTxReadyIsFalseWithoutReadingTheLineStatus) {
  TestPlatform p;
  gong_emu::Config config;
  config.misbehave.withhold_cts = true;
  SimPort port(kCom1, config);
  gong::com_init(kCom1);
  // Starts after set-up, whose own status reads would otherwise be counted.
  BusRecording bus;
  EXPECT_FALSE(gong::tx_ready(kCom1));
  ASSERT_EQ(bus.accesses().size(), 1u);  // the modem status only
  EXPECT_FALSE(bus.accesses()[0].write);
  EXPECT_EQ(bus.accesses()[0].port, 0x3FE);
  EXPECT_FALSE(bus.accesses()[0].value & 0x10);
}

TEST(Uart, AByteTakesTenBitTimesAt300Baud) {
  TestPlatform p;
  SimPort port(kCom1);
  gong::com_init(kCom1);
  const int64_t t0 = p.clock.now_us();
  ASSERT_TRUE(gong::tx_ready(kCom1));
  gong::tx_put(kCom1, 0xAA);
  EXPECT_FALSE(gong::tx_ready(kCom1));
  // At 33,333 microseconds the last bit is still under way, so the gong has nothing; one
  // microsecond later it has the byte.
  p.clock.advance_to(t0 + kCharAt300Us - 1);
  EXPECT_TRUE(port.gong().received().empty());
  EXPECT_FALSE(gong::tx_ready(kCom1));
  p.clock.advance_to(t0 + kCharAt300Us);
  EXPECT_EQ(port.gong().received(), std::vector<uint8_t>{0xAA});
}

TEST(ComPortTable, SettingsAndDefaultPortsFromTheKernelsViewWithoutOpeningThem) {
  // A stand-in for /dev and sysfs: ttyS0 is the console, ttyS1 a 16550A, ttyS2 reports
  // no UART, ttyS3 is not known to sysfs. The device nodes point at /dev/null, which is
  // never opened either.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("com-table-" + std::to_string(getpid()));
  // The process id in the path keeps parallel runs apart; create_symlink would throw on a link
  // that already exists.
  std::filesystem::create_directories(root / "dev");
  for (int k = 0; k < 4; ++k)
    std::filesystem::create_symlink("/dev/null", root / "dev" / ("ttyS" + std::to_string(k)));
  auto write = [&](const std::string& rel, const char* text) {
    std::filesystem::create_directories((root / "sys" / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // probe reads it.
    std::ofstream(root / "sys" / rel) << text;
  };
  write("console/active", "tty0 ttyS0\n");
  write("ttyS0/type", "4\n");
  write("ttyS1/type", "4\n");
  write("ttyS2/type", "0\n");
  const platform::serial::ProbeRoots roots{(root / "dev").string(), (root / "sys").string()};
  using platform::serial::PortKind;
  // A null setting leaves the choice to the probe, while a named device overrides it: port 4 is
  // absent by default, yet takes /dev/null at 0x2E8. An absent port has base 0.
  const struct {
    int n;
    const char* setting;
    PortKind kind;
    std::string device;
    uint16_t base;
  } cases[] = {
      {1, nullptr, PortKind::absent, "", 0},
      {2, nullptr, PortKind::device, (root / "dev" / "ttyS1").string(), 0x2F8},
      {2, "", PortKind::device, (root / "dev" / "ttyS1").string(), 0x2F8},
      {3, nullptr, PortKind::absent, "", 0},
      {4, nullptr, PortKind::absent, "", 0},
      {2, "none", PortKind::absent, "", 0},
      {3, "sim", PortKind::sim, "", 0x3E8},
      {4, "/dev/null", PortKind::device, "/dev/null", 0x2E8},
      {1, "/nonexistent/ttyUSB0", PortKind::absent, "", 0},
      {1, root.c_str(), PortKind::absent, "", 0},  // not a character device
  };
  // Needed before the loop, because the `sim` case depends on a line factory being installed.
  sim::use_simulated_ports();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + (c.setting ? c.setting : "(unset)"));
    const auto port = platform::serial::com_port_from_setting(c.n, c.setting, roots);
    EXPECT_EQ(port.kind, c.kind);
    EXPECT_EQ(port.device, c.device);
    EXPECT_EQ(port.base, c.base);
  }
  // A program that serves no simulated line has no `sim` port.
  platform::serial::set_sim_line_factory({});
  EXPECT_EQ(platform::serial::com_port_from_setting(3, "sim", roots).kind, PortKind::absent);
  std::filesystem::remove_all(root);
}

TEST(ComPortTable, AdaptersTakeTheFreeNumbersAndKeepThemWhileTheyStayPluggedIn) {
  // A device tree of adapters plugged in and pulled out between two readings of the table,
  // as F5 reads it; each adapter's name links to a device of its own that is never opened.
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("com-adapters-" + std::to_string(getpid()));
  fs::create_directories(root / "dev" / "serial" / "by-id");
  fs::create_directories(root / "sys");
  const platform::serial::ProbeRoots roots{(root / "dev").string(), (root / "sys").string()};
  const std::map<std::string, std::string> devices = {
      {"ttyUSB0", "/dev/null"}, {"ttyUSB1", "/dev/zero"}, {"ttyUSB2", "/dev/full"}};
  for (const auto& [tty, target] : devices) fs::create_symlink(target, root / "dev" / tty);
  // by-id names: usb-a on ttyUSB0, usb-b on ttyUSB1, usb-0c (first in order) on ttyUSB2.
  const std::map<std::string, std::string> names = {
      {"a", "usb-a"}, {"b", "usb-b"}, {"c", "usb-0c"}};
  const std::map<std::string, std::string> ttys = {
      {"a", "ttyUSB0"}, {"b", "ttyUSB1"}, {"c", "ttyUSB2"}};
  const struct {
    const char* what;
    std::vector<std::string> plugged;
    bool same_run;                        // read again within the run (an F5 after the last)
    std::array<const char*, 4> expected;  // the adapter at each number, "" for none
  } steps[] = {
      {"a and b: by-id order", {"a", "b"}, false, {"a", "b", "", ""}},
      {"a pulled out: b keeps COM2", {"b"}, true, {"", "b", "", ""}},
      {"c plugged in: the free COM1", {"b", "c"}, true, {"c", "b", "", ""}},
      {"a back: the next free number", {"a", "b", "c"}, true, {"c", "b", "a", ""}},
      {"a new run: by-id order again", {"a", "b", "c"}, false, {"c", "a", "b", ""}},
  };
  platform::serial::ComTable before;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    for (const auto& entry : fs::directory_iterator(root / "dev" / "serial" / "by-id"))
      fs::remove(entry.path());
    for (const std::string& a : step.plugged)
      fs::create_symlink("../../" + ttys.at(a), root / "dev" / "serial" / "by-id" / names.at(a));
    const auto table =
        platform::serial::read_com_table({}, roots, step.same_run ? &before : nullptr);
    for (size_t i = 0; i < 4; ++i) {
      const std::string want = step.expected[i];
      EXPECT_EQ(table[i].by_id, want.empty() ? "" : names.at(want)) << "COM" << i + 1;
      EXPECT_EQ(table[i].base, want.empty() ? 0 : platform::serial::kComBases[i]) << "COM" << i + 1;
      if (!want.empty()) {
        EXPECT_EQ(table[i].device, (root / "dev" / ttys.at(want)).string());
      }
    }
    before = table;
  }
  fs::remove_all(root);
}

TEST(Uart, ModemStatusChangeBitsReportEachChangeOnceAndRingOnlyOnItsTrailingEdge) {
  using namespace platform::serial::modem;
  auto owned = std::make_unique<RecordingLine>();
  RecordingLine& line = *owned;
  platform::serial::Uart8250 uart(std::move(owned));
  const auto msr = [&] { return uart.read(platform::serial::reg::msr); };
  // The high four bits are the present line levels, the low four the changes since the last read:
  // 0x01 CTS, 0x02 DSR, 0x04 end of ring, 0x08 carrier. Steps build on each other: with DSR
  // staying on, carrier rising and CTS falling read 0xA9, then 0xA0. The line starts with CTS on,
  // but its drop before the first read is not reported as a change.
  const struct {
    const char* what;
    uint8_t lines;
    uint8_t first_read, second_read;
  } steps[] = {
      {"all lines low", 0, 0x00, 0x00},
      {"CTS rises", cts, cts | 0x01, cts},
      {"DSR rises", cts | dsr, cts | dsr | 0x02, cts | dsr},
      {"ring starts: no change bit", cts | dsr | ri, cts | dsr | ri, cts | dsr | ri},
      {"ring ends: trailing edge", cts | dsr, cts | dsr | 0x04, cts | dsr},
      {"carrier rises, CTS falls", dsr | dcd, dsr | dcd | 0x08 | 0x01, dsr | dcd},
      {"everything falls", 0, 0x02 | 0x08, 0x00},
  };
  for (const auto& s : steps) {
    line.lines = s.lines;
    // Reading clears the change bits, so each step reads exactly twice and in this order.
    EXPECT_EQ(msr(), s.first_read) << s.what;
    EXPECT_EQ(msr(), s.second_read) << s.what << " (read again)";
  }
}
