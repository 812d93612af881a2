#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/clock/real_clock.h"
#include "platform/console/terminal_signals.h"
#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/terminal_keyboard.h"
#include "support/serial_support.h"

namespace {
using platform::KeyDecoder;

std::vector<int> codes_of(const std::deque<platform::DecodedKey>& keys) {
  std::vector<int> out;
  for (const auto& k : keys)
    for (int i = 0; i < k.count; ++i) out.push_back(k.codes[i]);
  return out;
}

// The keys of bytes that all arrived at once, decoded once the input is settled.
std::vector<int> decode(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes.data(), bytes.size(), 0);
  std::deque<platform::DecodedKey> out;
  d.decode(out, 1'000'000);
  return codes_of(out);
}

constexpr int kUnknown = platform::kUnknownScanCode;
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
      {"\r", {13}},
      {"\n", {10}},    // Ctrl+J or Ctrl+Enter: LF, its own key as on the PC
      {"\r\n", {13}},  // a terminal whose Enter sends CR LF: one Enter
      {"\r\r\n\n", {13, 13, 10}},
      {"\x7f", {8}},
      {"\x08", {8}},
      {"\x03", {3}},
      {"\t", {9}},
      {"aZ 1", {'a', 'Z', ' ', '1'}},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x84\xc3\x96\xc3\x9c\xc3\x9f",
       {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1}},
      // Characters that code page 437 lacks reach the screens as a key they refuse.
      {"\xe2\x82\xac", {0, kUnknown}},                   // €
      {"\xc2\xb3\xc2\xb4", {0, kUnknown, 0, kUnknown}},  // ³ ´
      {"\xc2\xa7", {21}},                                // § is code 21 in code page 437
      {"\x1b", {27}},                                    // a lone ESC once the input is settled
      {"\x1b\x1b[A", {27, 0, 72}},
      // Ctrl+Space or Ctrl+@ (NUL) is the PC's Ctrl+2, and no extended-key prefix.
      {std::string("a\0b", 3), {'a', 0, 3, 'b'}},
      {std::string("\r\0", 2), {13}},  // telnet's Enter: CR NUL
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << "bytes: " << c.bytes.substr(1);
}

// Shift, Ctrl and Alt as the PC's BIOS reports them; Shift leaves the cursor keys plain.
TEST(KeyDecoder, ModifiedKeysGiveThePcCodes) {
  const struct {
    std::string bytes;
    int code;
  } cases[] = {
      {"\x1b[1;2P", 84},
      {"\x1bO2P", 84},
      {"\x1b[1;5P", 94},
      {"\x1b[1;3P", 104},
      {"\x1b[1;2Q", 85},
      {"\x1b[15;2~", 88},
      {"\x1b[21;5~", 103},
      {"\x1b[21;3~", 113},
      {"\x1b[23;2~", 135},
      {"\x1b[24;2~", 136},
      {"\x1b[23;5~", 137},
      {"\x1b[24;3~", 140},
      {"\x1b[1;5A", 141},
      {"\x1b[1;5B", 145},
      {"\x1b[1;5D", 115},
      {"\x1b[1;5C", 116},
      {"\x1b[1;5H", 119},
      {"\x1b[1;5F", 117},
      {"\x1b[5;5~", 132},
      {"\x1b[6;5~", 118},
      {"\x1b[1;3A", 152},
      {"\x1b[1;3B", 160},
      {"\x1b[1;3D", 155},
      {"\x1b[1;3C", 157},
      {"\x1b[1;2A", 72},
      {"\x1b[1;2D", 75},
      {"\x1b[2;2~", 82},
      {"\x1b[1;6A", 141},
      {"\x1b[1;7P", 104},
      {"\x1b[1;9P", 104},  // Meta counts as Alt
      {"\x1b[1;9A", 152},
      {"\x1b[24;9~", 140},
      {"\x1b[Z", 15},
      {"\x1b"
       "a",
       30},
      {"\x1b"
       "A",
       30},
      {"\x1b"
       "d",
       32},
      {"\x1b"
       "z",
       44},
      {"\x1b"
       "1",
       120},
      {"\x1b"
       "0",
       129},
      {"\x1b[", 26},
      {"\x1bO", 24},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode(c.bytes), (std::vector<int>{0, c.code})) << "bytes: " << c.bytes.substr(1);
}

// The progressive keyboard protocol's keys (CSI code ; modifiers u) give what the PC
// gives for them, and what the same key gives on a terminal without the protocol.
TEST(KeyDecoder, ProtocolKeysGiveThePcCodes) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[27u", {27}},              // ESC, with no delay
      {"\x1b[27;3u", {0, 1}},          // Alt+ESC
      {"\x1b[13;5u", {10}},            // Ctrl+Enter
      {"\x1b[13;2u", {13}},            // Shift+Enter
      {"\x1b[13;3u", {0, 28}},         // Alt+Enter
      {"\x1b[9;5u", {0, 148}},         // Ctrl+Tab
      {"\x1b[127;3u", {0, 14}},        // Alt+Backspace
      {"\x1b[97;5u", {1}},             // Ctrl+A
      {"\x1b[97;6u", {1}},             // Ctrl+Shift+A
      {"\x1b[106;5u", {10}},           // Ctrl+J
      {"\x1b[50;5u", {0, 3}},          // Ctrl+2: the PC's NUL key
      {"\x1b[32;5u", {0, 3}},          // Ctrl+Space, NUL as without the protocol
      {"\x1b[91;5u", {27}},            // Ctrl+[
      {"\x1b[112;3u", {0, 25}},        // Alt+P
      {"\x1b[112;4u", {0, 25}},        // Alt+Shift+P
      {"\x1b[112;7u", {0, 25}},        // Ctrl+Alt+P
      {"\x1b[112;33u", {0, 25}},       // Meta+P counts as Alt+P
      {"\x1b[13;33u", {0, 28}},        // Meta+Enter
      {"\x1b[112;9u", {'p'}},          // Super+P: Super is no Alt
      {"\x1b[228;5u", {0x84}},         // Ctrl+ä
      {"\x1b[228;3u", {0, kUnknown}},  // Alt+ä: no PC key
      {"\x1b[97;5:3u", {}},            // a key let go
      {"\x1b[97:65;5u", {1}},          // with its shifted key
      {"\x1b[57399u", {'0'}},          // the keypad
      {"\x1b[57413u", {'+'}},
      {"\x1b[57414u", {13}},
      {"\x1b[57419u", {0, 72}},  // keypad Up with Num Lock off
      {"\x1b[57419;5u", {0, 141}},
      {"\x1b[57426u", {0, 83}},
      {"\x1b[57427u", {0, 76}},        // keypad 5 with Num Lock off
      {"\x1b[57376u", {0, kUnknown}},  // F13: the PC has none
      {"\x1b[u", {0, kUnknown}},
      {"\x1b[?1u", {}},        // the terminal's answer to the query: no key
      {"\x1b[1;5P", {0, 94}},  // the legacy function keys stay as they are
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << "bytes: " << c.bytes.substr(1);
  KeyDecoder d;
  EXPECT_FALSE(d.protocol_answered());
  d.feed("\x1b[?0u", 5, 0);
  std::deque<platform::DecodedKey> out;
  d.decode(out, 0);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.protocol_answered());
}

// What no table knows is one extended key that every screen refuses: never silence, and
// never letters typed into the program.
TEST(KeyDecoder, AnUnknownSequenceIsOneUnknownExtendedKey) {
  for (const std::string bytes : {"\x1b[200~", "\x1b[99;5~", "\x1b[1;5X", "\x1b[2A", "\x1b!",
                                  "\x1b\x01", "\x1b\xc3\xa4", "\x1b[[F", "\x1b[1;"})
    EXPECT_EQ(decode(bytes), (std::vector<int>{0, kUnknown})) << "bytes: " << bytes.substr(1);
  EXPECT_EQ(decode("\x1b[1;5Xq"), (std::vector<int>{0, kUnknown, 'q'}));
  EXPECT_EQ(decode("\x1b[1\x01"), (std::vector<int>{0, kUnknown, 1}));  // broken by Ctrl+A
}

// Bytes that form no UTF-8 character are Latin-1, as a Latin-1 terminal sends them; they
// never swallow the keys after them.
TEST(KeyDecoder, InvalidUtf8IsReadAsLatin1) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\xe4p", {0x84, 'p'}},                // ä p from a Latin-1 terminal
      {"\xe4\x1b[A", {0x84, 0, 72}},         // ä, then Up
      {"\xe4\xf6\xfc", {0x84, 0x94, 0x81}},  // äöü
      // A cut four-byte character, then x: ð (no CP437 character), two C1 bytes (no keys).
      {"\xf0\x9f\x8ex", {0, kUnknown, 'x'}},
      {"\xc3", {0, kUnknown}},  // Ã alone: no CP437 character
      // Overlong forms of NUL and A: À and Á (no CP437 characters), C1 bytes (no keys).
      {"\xc0\x80\xc1\x81", {0, kUnknown, 0, kUnknown}},
      {"\xed\xa0\x80", {0xA1, 0xFF}},  // a surrogate's bytes: í, no-break space, C1
      {"\xdf", {0xE1}},                // ß alone
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << "bytes: " << c.bytes;
}

// The escape delay counts from when each byte arrived, not from when the program reads.
TEST(KeyDecoder, EscapeDelayIsMeasuredByArrivalTimes) {
  struct Arrival {
    std::string bytes;
    int64_t t_ms;
  };
  const struct {
    int64_t delay_ms;
    std::vector<Arrival> input;
    std::vector<int> codes;
  } cases[] = {
      {100, {{"\x1b", 0}, {"[A", 40}}, {0, 72}},    // a slow link: still Up
      {100, {{"\x1b", 0}, {"p", 100}}, {27, 'p'}},  // ESC, then p a moment later
      {100, {{"\x1b", 0}, {"p", 99}}, {0, 25}},     // Alt+p
      {100, {{"\x1b[", 0}, {"1;5", 30}, {"A", 60}}, {0, 141}},
      {300, {{"\x1b", 0}, {"[A", 250}}, {0, 72}},       // ESCDELAY=300
      {10, {{"\x1b", 0}, {"[A", 40}}, {27, '[', 'A'}},  // ESCDELAY=10
      {100, {{"\xc3", 0}, {"\xa4", 50}}, {0x84}},       // ä split between two reads
      {100, {{"\xc3", 0}, {"\xa4", 150}}, {0, kUnknown, 0, kUnknown}},  // Ã, then ¤
      {100, {{"\r", 0}, {"\n", 5}}, {13}},       // CR LF in two reads: still one Enter
      {100, {{"\r", 0}, {"\n", 40}}, {13, 10}},  // Enter, then Ctrl+J
  };
  for (const auto& c : cases) {
    KeyDecoder d(c.delay_ms * 1000);
    for (const auto& a : c.input) d.feed(a.bytes.data(), a.bytes.size(), a.t_ms * 1000);
    std::deque<platform::DecodedKey> out;
    d.decode(out, c.input.back().t_ms * 1000 + c.delay_ms * 1000);  // all settled
    EXPECT_EQ(codes_of(out), c.codes) << "delay " << c.delay_ms << " bytes " << c.input[1].bytes;
  }
}

TEST(KeyDecoder, ALoneEscWaitsForTheEscapeDelayAfterItsArrival) {
  KeyDecoder d;  // 100 ms
  std::deque<platform::DecodedKey> out;
  d.feed("\x1b", 1, 5'000);
  d.decode(out, 104'999);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.incomplete());
  EXPECT_EQ(d.decision_due_us(), 105'000);
  d.decode(out, 105'000);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (platform::DecodedKey{{27, 0}, 1, 5'000}));
  EXPECT_FALSE(d.incomplete());
  out.clear();
  d.feed("\x1b[1", 3, 200'000);  // an unfinished sequence waits as well
  d.decode(out, 250'000);
  EXPECT_TRUE(out.empty());
  d.feed("5~", 2, 260'000);
  d.decode(out, 260'000);
  EXPECT_EQ(codes_of(out), (std::vector<int>{0, 63}));
}

// A value that is no number of the range counts as unset, and the note after the end
// says so.
TEST(KeyDecoder, EscdelayInMillisecondsSetsTheEscapeDelay) {
  const struct {
    const char* value;
    int64_t us;
    const char* note_has;  // nullptr: no note
  } cases[] = {
      {nullptr, 100'000, nullptr},
      {"250", 250'000, nullptr},
      {"0", 0, nullptr},
      {"10000", 10'000'000, nullptr},
      {"x", 100'000, "ESCDELAY=x: keine Zahl; es galten 100 ms."},
      {"-5", 100'000, "ESCDELAY=-5: außerhalb von 0 bis 10000 (Millisekunden)"},
      {"10001", 100'000, "außerhalb von 0 bis 10000"},
      {"99999999999999999999999", 100'000, "außerhalb von 0 bis 10000"},
  };
  for (const auto& c : cases) {
    if (c.value)
      setenv("ESCDELAY", c.value, 1);
    else
      unsetenv("ESCDELAY");
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(platform::escape_delay_from_environment(), c.us);
    const std::string note = platform::escape_delay_note();
    if (c.note_has)
      EXPECT_NE(note.find(c.note_has), std::string::npos) << note;
    else
      EXPECT_EQ(note, "");
  }
  unsetenv("ESCDELAY");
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
  {
    platform::TerminalKeyboard keyboard(tty, clock);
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

namespace {
// Waits until the terminal end has bytes to read: what the master wrote has arrived.
void wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, 2000);
}
}  // namespace

// Like the PC's keyboard buffer: 15 keys wait, the rest is dropped; an extended key takes
// one place, its two codes read one after the other.
TEST(TerminalKeyboard, KeepsAtMostFifteenKeysWaiting) {
  testing_support::PtyPair pty;
  const int tty = open_raw(pty);
  ASSERT_GE(tty, 0);
  platform::RealClock clock;
  platform::TerminalKeyboard keyboard(tty, clock);
  const std::string typed = "\x1b[Aabcdefghijklmnopqrstuvwxyz";
  pty.write_master(std::vector<uint8_t>(typed.begin(), typed.end()));
  wait_readable(tty);
  std::vector<int> read;
  while (keyboard.key_waiting()) read.push_back(keyboard.read_key());
  EXPECT_EQ(read, (std::vector<int>{0, 72, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k',
                                    'l', 'm', 'n'}));
  close(tty);
}

// Keys typed while the screen cannot be seen never act: they are dropped, and ESC among
// them asks to leave. Keys typed before stay.
namespace {
// Until n bytes written to the master can be read at once: a loaded machine's pty may
// hand a sequence on in parts.
void wait_for_bytes(int fd, int n) {
  for (int tries = 0; tries < 2000; ++tries) {
    int have = 0;
    if (::ioctl(fd, FIONREAD, &have) == 0 && have >= n) return;
    ::usleep(1000);
  }
}
}  // namespace

TEST(TerminalKeyboard, KeysTypedWhileTheScreenIsNotShownAreDroppedAndEscAsksToLeave) {
  testing_support::PtyPair pty;
  const int tty = open_raw(pty);
  ASSERT_GE(tty, 0);
  platform::RealClock clock;
  // An escape delay long enough that a loaded machine's pty does not split Del's sequence
  // across it (its ESC would then be a key of its own).
  constexpr int64_t kEscDelayUs = 200'000;
  platform::TerminalKeyboard keyboard(tty, clock, kEscDelayUs);
  pty.write_master({'a'});
  wait_for_bytes(tty, 1);
  keyboard.take_input();
  keyboard.screen_shown(false);
  pty.write_master({' ', 0x1b, '[', '3', '~'});  // Space and Del at the notice
  wait_for_bytes(tty, 5);
  keyboard.take_input();
  EXPECT_FALSE(keyboard.leave_requested());
  pty.write_master({0x1b});
  wait_for_bytes(tty, 1);
  keyboard.take_input();
  keyboard.screen_shown(true);  // enlarged before the ESC is decided: it is still ESC there
  EXPECT_LE(keyboard.wake_deadline_us(), clock.now_us() + kEscDelayUs);
  while (!keyboard.leave_requested() && keyboard.wake_deadline_us() != platform::kForever) {
    clock.wait(keyboard.wake_deadline_us(), {});
    keyboard.take_input();
  }
  EXPECT_TRUE(keyboard.leave_requested());
  ASSERT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), 'a');
  EXPECT_FALSE(keyboard.key_waiting());
  close(tty);
}

namespace {
std::string read_all(int fd) {
  std::string got;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}
}  // namespace

// A terminal that speaks the progressive keyboard protocol answers the query; its
// "disambiguate" mode is switched on, ESC then comes as CSI 27 u and acts at once, and
// the mode is popped when the program leaves. One that does not answer is left alone.
TEST(TerminalKeyboard, SwitchesOnTheKeyProtocolOnlyWhereTheTerminalAnswers) {
  for (const bool answers : {true, false}) {
    testing_support::PtyPair pty;
    const int tty = open_raw(pty);
    ASSERT_GE(tty, 0);
    platform::RealClock clock;
    platform::TerminalKeyboard keyboard(tty, clock);
    keyboard.ask_for_key_protocol(tty);
    EXPECT_EQ(read_all(pty.master), "\x1b[?u");
    if (answers) {
      pty.write_master({0x1b, '[', '?', '0', 'u'});
      wait_readable(tty);
    }
    EXPECT_FALSE(keyboard.key_waiting()) << "the answer is no key";
    EXPECT_EQ(read_all(pty.master), answers ? "\x1b[>1u" : "") << answers;
    if (answers) {
      pty.write_master({0x1b, '[', '2', '7', 'u'});
      wait_readable(tty);
      const int64_t t = clock.now_us();
      ASSERT_TRUE(keyboard.key_waiting()) << "ESC waits for the escape delay";
      EXPECT_LT(clock.now_us() - t, 50'000);
      EXPECT_EQ(keyboard.read_key(), 27);
    }
    platform::key_protocol_pop();
    platform::key_protocol_pop();  // once only
    EXPECT_EQ(read_all(pty.master), answers ? "\x1b[<u" : "") << answers;
    close(tty);
  }
}
