#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock/real_clock.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "support/serial_support.h"

namespace {
std::vector<int> decode(const std::string& bytes, bool idle = true) {
  platform::KeyDecoder d;
  d.feed(bytes.data(), bytes.size());
  std::deque<uint8_t> out;
  d.decode(out, idle);
  return {out.begin(), out.end()};
}
}  // namespace

TEST(KeyDecoder, TerminalSequencesBecomeDosCodes) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},
      {"\x1bOA", {0, 72}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1bOP", {0, 59}},
      {"\x1bOQ", {0, 60}},
      {"\x1bOR", {0, 61}},
      {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[11~", {0, 59}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[[E", {0, 63}},
      {"\x1bO2P", {0, 59}},
      {"\x1b[1;5A", {0, 72}},
      {"\x1b[15;2~", {0, 63}},
      {"\x1b[1;2P", {0, 59}},
      {"\r", {13}},
      {"\n", {13}},
      {"\x7f", {8}},
      {"\x08", {8}},
      {"\x03", {3}},
      {"\t", {9}},
      {"aZ 1", {'a', 'Z', ' ', '1'}},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f",
       {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1}},
      {"\xe2\x82\xac", {}},      // € has no CP437 code
      {"\xc0\x80\xc1\x81", {}},  // overlong forms of NUL and A are no keys
      {"\x1b[200~", {}},         // unknown sequences are swallowed whole
      {"\x1bx", {}},             // Alt+x is no key here, and never ESC
      {"\x1b", {27}},            // a lone ESC once the input is idle
      {"\x1b\x1b[A", {27, 0, 72}},
      {std::string("a\0b", 3), {'a', 'b'}},  // a NUL byte is no extended-key prefix
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << "bytes: " << c.bytes.substr(1);
}

TEST(KeyDecoder, UnfinishedSequenceWaitsUntilInputIsIdle) {
  platform::KeyDecoder d;
  std::deque<uint8_t> out;
  d.feed("\x1b[", 2);
  d.decode(out, false);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.incomplete());
  d.feed("1", 1);
  d.decode(out, false);
  EXPECT_TRUE(out.empty());
  d.feed("5~", 2);
  d.decode(out, false);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{0, 63}));
  EXPECT_FALSE(d.incomplete());
  out.clear();
  d.feed("\x1b", 1);
  d.decode(out, false);
  EXPECT_TRUE(out.empty());
  d.decode(out, true);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{27}));
}

namespace {
// The pty's terminal end, in raw mode as the program sets it; -1 if it cannot be opened.
int open_raw(const testing_support::PtyPair& pty) {
  const int tty = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
  if (tty < 0) return -1;
  termios raw{};
  tcgetattr(tty, &raw);
  cfmakeraw(&raw);
  tcsetattr(tty, TCSANOW, &raw);
  return tty;
}
}  // namespace

// The terminal's open file is shared with the shell and with whatever runs after the
// program: reading keys must not leave it non-blocking, nor block while no key waits.
TEST(TerminalKeyboard, ReadsKeysWithoutChangingTheTerminalsFileFlags) {
  testing_support::PtyPair pty;
  const int tty = open_raw(pty);
  ASSERT_GE(tty, 0);
  const int flags = fcntl(tty, F_GETFL);
  platform::RealClock clock;
  struct : platform::Display {
    void present(const platform::Screen&) override {}
  } display;
  {
    platform::TerminalKeyboard keyboard(tty, clock, display);
    EXPECT_FALSE(keyboard.key_waiting());
    pty.write_master({'a', 'b'});
    EXPECT_EQ(keyboard.read_key(), 'a');
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_key(), 'b');
    EXPECT_FALSE(keyboard.key_waiting());
    EXPECT_EQ(fcntl(tty, F_GETFL), flags);
  }
  EXPECT_EQ(fcntl(tty, F_GETFL), flags);
  close(tty);
}

// A key typed while the screen did not fit waits in the keyboard; once the display fits
// again, a wait must not sleep past it (the terminal has nothing more to say).
TEST(TerminalKeyboard, AKeyHeldBackWhileTheScreenDidNotFitIsDueAtOnceWhenItFits) {
  testing_support::PtyPair pty;
  const int tty = open_raw(pty);
  ASSERT_GE(tty, 0);
  platform::RealClock clock;
  struct : platform::Display {
    void present(const platform::Screen&) override {}
    bool usable() const override { return fits; }
    bool fits = false;
  } display;
  platform::TerminalKeyboard keyboard(tty, clock, display);
  pty.write_master({'a'});
  pollfd p{tty, POLLIN, 0};
  poll(&p, 1, 2000);
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.wake_deadline_us(), platform::kForever);
  display.fits = true;
  EXPECT_LE(keyboard.wake_deadline_us(), clock.now_us());
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), 'a');
  EXPECT_EQ(keyboard.wake_deadline_us(), platform::kForever);
  close(tty);
}
