// The escape delay as a user meets it at the terminal: ESC alone is ESC soon after it was
// typed, and the ESC that starts an arrow key's sequence never acts as ESC.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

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
