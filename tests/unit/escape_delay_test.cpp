// The escape delay as a user meets it at the terminal: ESC alone is ESC soon after it was
// typed, and the ESC that starts an arrow key's sequence never acts as ESC; and a big
// paste, which the keyboard drops beyond the keys it keeps.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/virtual_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "support/serial_support.h"

namespace {

// The delay a user's lone ESC may take at most before it acts.
constexpr unsigned kLongestEscapeWaitMs = 300;

// The program's terminal on a pty, in raw mode, read on virtual time; the keyboard gets
// its escape delay as the program does, from the environment, with ESCDELAY unset while
// the test runs (the default).
struct Terminal {
  Terminal() {
    if (const char* e = getenv("ESCDELAY")) saved_escdelay = e;
    unsetenv("ESCDELAY");
    tty = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(tty, &raw);
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
  }
  ~Terminal() {
    close(tty);
    if (saved_escdelay) setenv("ESCDELAY", saved_escdelay->c_str(), 1);
  }
  // The bytes as the terminal sends them, there to be read once this returns.
  void send(std::vector<uint8_t> bytes) {
    pty.write_master(bytes);
    pollfd p{tty, POLLIN, 0};
    poll(&p, 1, 2000);
  }

  std::optional<std::string> saved_escdelay;
  testing_support::PtyPair pty;
  int tty = -1;
  platform::VirtualClock clock;
};

}  // namespace

TEST(EscapeDelay, ALoneEscActsAfterTheDelayAndNotLongAfter) {
  Terminal t;
  ASSERT_GE(t.tty, 0);
  platform::TerminalKeyboard keyboard(t.tty, t.clock, platform::escape_delay_from_environment());
  t.send({platform::key::Esc});
  EXPECT_FALSE(keyboard.key_waiting()) << "an ESC may start a sequence: not at once";
  t.clock.delay_ms(1);
  EXPECT_FALSE(keyboard.key_waiting());
  t.clock.delay_ms(kLongestEscapeWaitMs - 1);
  ASSERT_TRUE(keyboard.key_waiting())
      << "a lone ESC still waits after " << kLongestEscapeWaitMs << " ms";
  EXPECT_EQ(keyboard.read_key(), platform::key::Esc);
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST(EscapeDelay, AnArrowKeysSequenceWithinTheDelayIsTheArrow) {
  Terminal t;
  ASSERT_GE(t.tty, 0);
  platform::TerminalKeyboard keyboard(t.tty, t.clock, platform::escape_delay_from_environment());
  t.send({platform::key::Esc});
  EXPECT_FALSE(keyboard.key_waiting());
  t.clock.delay_ms(10);  // the rest of the sequence comes a little later
  t.send({'[', 'A'});
  ASSERT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), 0);
  EXPECT_EQ(keyboard.read_key(), platform::scan::Up);
  t.clock.delay_ms(kLongestEscapeWaitMs);
  EXPECT_FALSE(keyboard.key_waiting()) << "no ESC left over from the sequence";
}

// A paste of 1 MB (letters and cursor keys, all within one escape delay) leaves the 15 keys
// the keyboard keeps, in order, and drops the rest; a key typed afterwards acts.
TEST(TerminalPaste, AMegabyteLeavesFifteenKeysAndTheNextKeyActs) {
  Terminal t;
  ASSERT_GE(t.tty, 0);
  platform::TerminalKeyboard keyboard(t.tty, t.clock, platform::escape_delay_from_environment());
  const std::string piece = "v\x1b[A";  // 'v', then Up
  std::string paste;
  while (paste.size() < (1u << 20)) paste += piece;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (size_t sent = 0; sent < paste.size();) {
      const ssize_t n = write(t.pty.master, paste.data() + sent, paste.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    written = true;
  });
  for (;;) {
    const bool done = written;  // read before looking, so no byte written is missed
    keyboard.take_input();
    pollfd p{t.tty, POLLIN, 0};
    if (done && poll(&p, 1, 0) == 0) break;
    poll(&p, 1, 10);
  }
  writer.join();
  t.clock.delay_ms(kLongestEscapeWaitMs);
  std::vector<uint8_t> codes;
  while (keyboard.key_waiting()) codes.push_back(keyboard.read_key());
  std::vector<uint8_t> expected;
  for (size_t k = 0; k < platform::TerminalKeyboard::kBufferKeys; ++k) {
    if (k % 2 == 0)
      expected.push_back('v');
    else
      expected.insert(expected.end(), {0, platform::scan::Up});
  }
  EXPECT_EQ(codes, expected);
  t.send({'x'});
  ASSERT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), 'x');
}
