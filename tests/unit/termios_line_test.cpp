// The termios backend on a pseudo-terminal pair that each test makes: the program's side
// is the slave, opened through the COM port table; the test plays the far end on the
// master.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "emulator/gong_host.h"
#include "gong/uart.h"
#include "platform/clock/real_clock.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/termios_line.h"
#include "platform/serial/uart_8250.h"
#include "platform/sound/speaker.h"
#include "support/serial_support.h"
#include "support/test_platform.h"

using namespace testing_support;
using Bytes = std::vector<uint8_t>;
using platform::serial::BusAccess;
using platform::serial::BusRecording;

namespace {

constexpr uint16_t kCom2 = 0x2F8;

platform::serial::TermiosLine& line_of(uint16_t base) {
  auto* uart = dynamic_cast<platform::serial::Uart8250*>(platform::serial::device_at(base));
  return dynamic_cast<platform::serial::TermiosLine&>(uart->line());
}

// Waits (up to two seconds) until the device has input: the pty moves data in the
// background, so a byte written on one side shows on the other a moment later.
bool input_arrives(uint16_t base) {
  pollfd fd{line_of(base).fd(), POLLIN, 0};
  return poll(&fd, 1, 2000) == 1;
}

bool byte_arrives(uint16_t base) {
  return gong::rx_ready(base) || (input_arrives(base) && gong::rx_ready(base));
}

}  // namespace

TEST(TermiosLine, SetUpGives300Baud8N1WithoutFlowControlAndDropsWaitingBytes) {
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  ASSERT_EQ(gong::com_adr('2'), kCom2);
  gong::com_init(kCom2);  // opens the device
  pty.write_master({0x11, 0x22, 0x33});
  ASSERT_TRUE(input_arrives(kCom2));
  EXPECT_EQ(gong::com_init(kCom2), gong::kInitOk);
  EXPECT_FALSE(gong::rx_ready(kCom2));

  termios t{};
  ASSERT_EQ(tcgetattr(pty.master, &t), 0);  // a pty pair shares the slave's settings
  EXPECT_EQ(cfgetospeed(&t), B300);
  EXPECT_EQ(cfgetispeed(&t), B300);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL));
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_FALSE(t.c_oflag & OPOST);
}

TEST(TermiosLine, MovesBytesBothWaysAndTakesCtsAsOnWithoutModemLines) {
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);
  EXPECT_FALSE(line_of(kCom2).has_modem_lines());

  const Bytes block{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F};
  for (uint8_t b : block) {
    // The transmitter counts as empty one character time after its queue emptied.
    ASSERT_TRUE(gong::tx_ready(kCom2));
    gong::tx_put(kCom2, b);
    EXPECT_FALSE(gong::tx_ready(kCom2));
    p.clock.advance_to(p.clock.now_us() + 33'334);
  }
  EXPECT_EQ(pty.read_master(block.size()), block);

  const Bytes answer{0x10, 0x13, 0x05, 0xFF, 0x1F, 0x00, 0x0A, 0x0D};  // binary, no translation
  pty.write_master(answer);
  Bytes got;
  while (got.size() < answer.size() && byte_arrives(kCom2)) got.push_back(gong::rx_get(kCom2));
  EXPECT_EQ(got, answer);
  EXPECT_EQ(gong::uart_fault(kCom2), nullptr);
}

TEST(TermiosLine, AFailedDeviceIsReportedReadsAsMissingAndIsNotWaitedOn) {
  TestPlatform p;
  auto pty = std::make_unique<PtyPair>();
  ComSettings com{{"none", pty->slave_path.c_str(), "none", "none"}};
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);
  pty.reset();  // the far end goes away: reads now fail
  EXPECT_FALSE(gong::rx_ready(kCom2));
  ASSERT_NE(gong::uart_fault(kCom2), nullptr);
  EXPECT_NE(std::string(gong::uart_fault(kCom2)).find("Ein-/Ausgabefehler"), std::string::npos);
  EXPECT_EQ(gong::com_init(kCom2), 0xFF);
  EXPECT_EQ(line_of(kCom2).wait_hint(platform::serial::Await::any).fd, -1);
  EXPECT_EQ(line_of(kCom2).wait_hint(platform::serial::Await::any).deadline_us, platform::kForever);
}

TEST(TermiosLine, AnAdapterPulledAndPluggedAgainWorksAtTheNextSetUp) {
  TestPlatform p;
  DeviceLink adapter;
  auto pty = std::make_unique<PtyPair>();
  adapter.plug(pty->slave_path);
  ComSettings com{{"none", adapter.path.c_str(), "none", "none"}};
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);

  pty.reset();  // pulled out: the open device hangs up, unnoticed between two exchanges
  pty = std::make_unique<PtyPair>();
  adapter.plug(pty->slave_path);  // plugged in again, under the same name

  EXPECT_EQ(gong::com_init(kCom2), gong::kInitOk);
  EXPECT_EQ(gong::uart_fault(kCom2), nullptr);
  gong::tx_put(kCom2, 0xAA);
  EXPECT_EQ(pty->read_master(1), Bytes{0xAA});
}

TEST(TermiosLine, APortInUseByAnotherProgramIsLeftAloneAndReportedAsInUse) {
  TestPlatform p;
  PtyPair pty;
  platform::serial::TermiosLine other(pty.slave_path, p.clock);  // holds the port
  ASSERT_EQ(other.fault(), nullptr);
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  EXPECT_EQ(gong::com_init(kCom2), 0xFF);
  ASSERT_NE(gong::uart_fault(kCom2), nullptr);
  EXPECT_EQ(std::string(gong::uart_fault(kCom2)).rfind("Belegt", 0), 0u) << gong::uart_fault(kCom2);
}

// A path that names no terminal device (a mistyped setting), or cannot name anything, says
// so, not "check the cable".
TEST(TermiosLine, APathThatIsNoSerialDeviceIsReportedAsSuch) {
  TestPlatform p;
  const auto dir =
      std::filesystem::temp_directory_path() / ("tuergong-notty-" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  std::ofstream(dir / "file") << "x";
  std::filesystem::create_symlink(dir / "loop-b", dir / "loop-a");
  std::filesystem::create_symlink(dir / "loop-a", dir / "loop-b");
  const struct {
    std::filesystem::path path;
    const char* says;
  } cases[] = {
      {dir / "file", "Kein serielles Gerät"},
      {dir, "Kein serielles Gerät"},
      {dir / "loop-a", "Pfad unbrauchbar (Verweise im Kreis)"},
      {dir / std::string(300, 'n'), "Pfad unbrauchbar (Name zu lang)"},
      {dir / "file" / "x", "Pfad unbrauchbar (kein Ordner)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    platform::serial::TermiosLine line(c.path.string(), p.clock);
    line.set_line(384, 0x03);
    ASSERT_NE(line.fault(), nullptr);
    EXPECT_EQ(std::string(line.fault()).rfind(c.says, 0), 0u) << line.fault();
  }
  std::filesystem::remove_all(dir);
}

TEST(TermiosLine, ThePortIsExclusiveWhileOpenAndFreeAfterwards) {
  TestPlatform p;
  PtyPair pty;
  const int keeper = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);  // as an emulator does
  ASSERT_GE(keeper, 0);
  int exclusive = 0;
  {
    platform::serial::TermiosLine line(pty.slave_path, p.clock);
    ASSERT_EQ(ioctl(line.fd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
  }
  ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);  // the next program can have it
  close(keeper);
}

// A peer that echoes every byte: during the send pass input waits that the pass never
// reads. The pass must still sleep until the transmitter can be ready, not spin on it.
TEST(TermiosLine, UnreadInputDoesNotWakeTheSendPass) {
  TestPlatform p;
  platform::RealClock real;
  platform::SilentSpeaker quiet;
  struct NoKeys final : platform::Keyboard {
    bool key_waiting() override { return false; }
    uint8_t read_key() override { return 27; }
  } no_keys;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  platform::Installation real_time(real, no_keys, quiet);
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);
  pty.write_master({0x55});  // a byte that nobody reads
  ASSERT_TRUE(input_arrives(kCom2));

  const Bytes block{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05};
  BusRecording bus;
  const int64_t t0 = real.now_us();
  for (uint8_t b : block) {
    while (!gong::tx_ready(kCom2)) gong::tx_wait(kCom2);
    gong::tx_put(kCom2, b);
  }
  const int64_t took_us = real.now_us() - t0;
  const auto looks = std::count_if(bus.accesses().begin(), bus.accesses().end(),
                                   [](const BusAccess& a) { return a.port == kCom2 + 6; });
  // One look when the line's rate says the byte has left, and a few more when the
  // machine is slow to wake the program: never hundreds.
  EXPECT_LE(looks, static_cast<long>(4 * block.size())) << looks << " looks at CTS";
  // Ten bit times a byte (the first byte goes out at once), and little more.
  EXPECT_GE(took_us, 5 * 33'334);
  EXPECT_EQ(pty.read_master(block.size()), block);
}

// With modem lines: the same pty pair, in a child process that has the test-only modem
// shim preloaded (tests/helpers/modem_shim), which gives a pty the lines of a null-modem
// cable. Each test below runs itself again in such a child when the shim is not loaded.
namespace {

bool shim_loaded() { return dlsym(RTLD_DEFAULT, "tuergong_modem_shim_loaded") != nullptr; }

// Under AddressSanitizer its runtime must be the first library of the process, ahead of
// anything preloaded: the child preloads the runtime this program runs with, then the
// shim. Empty when the program is not built with the sanitizer.
std::string sanitizer_runtime() {
  Dl_info info{};
  void* init = dlsym(RTLD_DEFAULT, "__asan_init");
  if (init == nullptr || dladdr(init, &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string path = info.dli_fname;
  return path.find(".so") == std::string::npos ? "" : path;  // a static runtime needs nothing
}

void rerun_with_shim() {
  // Already the run that should have it: running again would never end.
  ASSERT_EQ(std::getenv("TUERGONG_MODEM_SHIM_DIR"), nullptr) << "the modem shim did not load";
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path built = exe.parent_path() / "helpers" / "libtuergong_modem_shim.so";
  if (!std::filesystem::exists(built)) GTEST_SKIP() << "modem shim not built: " << built;
  char dir_template[] = "/tmp/tuergong-shim-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  // LD_PRELOAD splits its list at blanks: the shim is preloaded through a link of a path
  // without any, wherever the build lies.
  const std::filesystem::path shim = std::filesystem::path(dir_template) / "shim.so";
  std::filesystem::create_symlink(built, shim);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const std::string runtime = sanitizer_runtime();
  const std::string preload =
      "LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + shim.string();
  const std::string dir = std::string("TUERGONG_MODEM_SHIM_DIR=") + dir_template;
  std::vector<std::string> env_text{preload, dir};
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "LD_PRELOAD=", 11) != 0) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (auto& s : env_text) env.push_back(s.data());
  env.push_back(nullptr);
  std::string exe_text = exe.string();
  char* argv[] = {exe_text.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe_text.c_str(), nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(dir_template);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the run with the modem shim failed";
}

int far_lines(int master) {
  int bits = 0;
  ioctl(master, TIOCMGET, &bits);
  return bits;
}

void far_rts(int master, bool on) {
  int bits = TIOCM_RTS;
  ioctl(master, on ? TIOCMBIS : TIOCMBIC, &bits);
}

}  // namespace

TEST(TermiosModemLines, RtsAndCtsCrossAndCtsOffHoldsTheTransmitter) {
  if (!shim_loaded()) return rerun_with_shim();
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  far_rts(pty.master, true);
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);
  EXPECT_TRUE(line_of(kCom2).has_modem_lines());
  EXPECT_EQ(far_lines(pty.master) & (TIOCM_CTS | TIOCM_DSR), TIOCM_CTS);  // RTS on, DTR off

  gong::rts_off(kCom2);
  EXPECT_FALSE(far_lines(pty.master) & TIOCM_CTS);
  gong::rts_on(kCom2);
  EXPECT_TRUE(far_lines(pty.master) & TIOCM_CTS);

  far_rts(pty.master, false);
  EXPECT_FALSE(gong::tx_ready(kCom2));
  // CTS cannot be polled: look again soon, without waking for input.
  const auto hint = line_of(kCom2).wait_hint(platform::serial::Await::send);
  EXPECT_EQ(hint.fd, -1);
  EXPECT_LE(hint.deadline_us, p.clock.now_us() + 10'000);
  far_rts(pty.master, true);
  EXPECT_TRUE(gong::tx_ready(kCom2));
}

TEST(TermiosModemLines, StoreBlockExchangeWithTheEmulatorOnTheFarEnd) {
  if (!shim_loaded()) return rerun_with_shim();
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  gong_emu::DoorGong gong;
  platform::serial::TermiosLine far(dup(pty.master), "pty master", p.clock);
  gong_emu::GongHost host(far, gong, p.clock);
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);

  // One turn of the PC's loop: the gong does what is due; when nothing moved, virtual
  // time goes on to the next moment either end waits for, or the pty gets a moment to
  // carry bytes across.
  int turns = 0;
  auto turn = [&] {
    ++turns;
    if (host.step()) return;
    pollfd fds[] = {{pty.master, POLLIN, 0}, {line_of(kCom2).fd(), POLLIN, 0}};
    if (poll(fds, 2, 0) > 0) return;
    const int64_t next =
        std::min(host.wait_hint().deadline_us,
                 line_of(kCom2).wait_hint(platform::serial::Await::any).deadline_us);
    if (next != platform::kForever)
      p.clock.advance_to(std::max(next, p.clock.now_us()));
    else
      poll(fds, 2, 10);
  };
  const Bytes block{0xAA, 0x55, 0x03, 0x10, 0x13, 0x05, 0xFF, 0x1F};
  for (uint8_t b : block) {
    while (!gong::tx_ready(kCom2) && turns < 100'000) turn();
    gong::tx_put(kCom2, b);
  }
  Bytes answer;
  bool end = false;
  while (turns < 100'000) {
    if (!gong::rx_ready(kCom2)) {
      turn();
      continue;
    }
    gong::rts_off(kCom2);
    answer.push_back(gong::rx_get(kCom2));
    if (end) break;
    end = answer.back() == 0xFF;
    if (!gong::rx_ready(kCom2)) gong::rts_on(kCom2);
  }
  EXPECT_EQ(gong.received(), block);
  EXPECT_EQ(answer, (Bytes{0x10, 0x13, 0x05, 0xFF, 0x1F}));
}

TEST(TermiosModemLines, DtrAndRtsGoOffAtOnceWhenThePortIsOpened) {
  if (!shim_loaded()) return rerun_with_shim();
  TestPlatform p;
  PtyPair pty;
  platform::serial::TermiosLine line(pty.slave_path, p.clock);  // the kernel raised both
  ASSERT_EQ(line.fault(), nullptr);
  EXPECT_EQ(far_lines(pty.master) & (TIOCM_CTS | TIOCM_DSR | TIOCM_CD), 0);
}

// The shim's driver report says "empty" at all times, as a driver that answers from a
// copy of the chip's status older than the last write.
TEST(TermiosModemLines, TheNextByteWaitsOneCharacterTimeWhateverTheDriverReports) {
  if (!shim_loaded()) return rerun_with_shim();
  TestPlatform p;
  PtyPair pty;
  ComSettings com{{"none", pty.slave_path.c_str(), "none", "none"}};
  far_rts(pty.master, true);
  ASSERT_EQ(gong::com_init(kCom2), gong::kInitOk);
  unsigned lsr = 0;
  ASSERT_EQ(ioctl(line_of(kCom2).fd(), TIOCSERGETLSR, &lsr), 0);
  ASSERT_EQ(lsr, static_cast<unsigned>(TIOCSER_TEMT));

  ASSERT_TRUE(gong::tx_ready(kCom2));
  const int64_t put = p.clock.now_us();
  gong::tx_put(kCom2, 0xAA);
  // The wait ends at the moment the byte has left by the line's rate.
  EXPECT_EQ(line_of(kCom2).wait_hint(platform::serial::Await::send).deadline_us, put + 33'334);
  for (int64_t after : {0, 5'000, 16'000, 33'333}) {
    p.clock.advance_to(put + after);
    EXPECT_FALSE(gong::tx_ready(kCom2)) << after << " us after the write";
  }
  p.clock.advance_to(put + 33'334);
  EXPECT_TRUE(gong::tx_ready(kCom2));
}

TEST(TermiosModemLines, TheShimMapsItsSharedFileOnce) {
  if (!shim_loaded()) return rerun_with_shim();
  PtyPair pty;
  auto mappings = [] {
    std::ifstream maps("/proc/self/maps");
    return std::count(std::istreambuf_iterator<char>(maps), {}, '\n');
  };
  far_lines(pty.master);
  const auto before = mappings();
  for (int i = 0; i < 1000; ++i) far_lines(pty.master);
  EXPECT_EQ(mappings(), before);
}
