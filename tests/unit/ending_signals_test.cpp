// The signals that end the program from outside (the terminal window closed, kill, Ctrl-C)
// leave the terminal as the shell had it and still run the last-moment hooks (the sound
// backends' final writes), and the program still ends by that signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/console/terminal_signals.h"
#include "support/serial_support.h"

namespace {

int g_hook_fd = -1;
int g_also_sent = 0;  // a further signal that arrives while the handler runs, or 0
void hook() {
  const char c = 'h';
  [[maybe_unused]] auto r = write(g_hook_fd, &c, 1);
  if (g_also_sent != 0) raise(g_also_sent);
}

const std::string kReset = "<reset>";

// The program's start on the terminal: the shell's modes saved, raw mode, the handlers
// and a hook installed; then the signal. Runs in a child, which the signal ends.
[[noreturn]] void start_then_receive(int tty, int hook_fd, int sig, int also) {
  platform::terminal_modes_save(tty);
  termios raw{};
  tcgetattr(tty, &raw);
  cfmakeraw(&raw);
  tcsetattr(tty, TCSANOW, &raw);
  g_hook_fd = hook_fd;
  g_also_sent = also;
  platform::add_last_moment_hook(hook);
  platform::terminal_signals_install(tty, kReset);
  platform::key_protocol_pushed(tty);  // the terminal answered the keyboard protocol's query
  raise(sig);
  _exit(0);  // only when the signal did not end the program
}

}  // namespace

TEST(EndingSignals, EachGivesTheShellItsModesBackRunsTheHooksAndEndsTheProgram) {
  // A closing window sends a second signal while the first is handled: it waits, and the
  // work is done once, the program ending by the first.
  const struct {
    int sig;
    int also;
    const char* what;
  } cases[] = {
      {SIGHUP, 0, "the terminal went away"},
      {SIGTERM, 0, "kill"},
      {SIGINT, 0, "Ctrl-C"},
      {SIGHUP, SIGHUP, "a second hang-up"},
      {SIGHUP, SIGTERM, "a hang-up and a TERM"},
  };
  for (const auto& c : cases) {
    testing_support::PtyPair pty;
    const int tty = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    termios shell{};  // the modes of a shell's line editing
    tcgetattr(tty, &shell);
    shell.c_lflag |= ICANON | ECHO | ISIG;
    shell.c_iflag |= ICRNL;
    tcsetattr(tty, TCSANOW, &shell);
    tcgetattr(tty, &shell);
    int hook_pipe[2];
    ASSERT_EQ(pipe(hook_pipe), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) start_then_receive(tty, hook_pipe[1], c.sig, c.also);
    close(hook_pipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.what << ": " << status;
    termios after{};
    tcgetattr(tty, &after);
    EXPECT_EQ(after.c_lflag, shell.c_lflag) << c.what << ": the shell's modes are not back";
    EXPECT_EQ(after.c_iflag, shell.c_iflag) << c.what;
    EXPECT_EQ(after.c_oflag, shell.c_oflag) << c.what;
    // The keyboard protocol's mode popped first, then the terminal's own reset.
    const std::string expected = "\x1b[<u" + kReset;
    const auto reset = pty.read_master(expected.size());
    EXPECT_EQ(std::string(reset.begin(), reset.end()), expected) << c.what;
    char ran[2] = {};
    EXPECT_EQ(read(hook_pipe[0], ran, 2), 1) << c.what << ": the hook did not run once";
    fcntl(pty.master, F_SETFL, O_NONBLOCK);  // the child has ended: all it wrote is there
    char more[64];
    EXPECT_LE(read(pty.master, more, sizeof more), 0) << c.what << ": the terminal was reset again";
    close(hook_pipe[0]);
    close(tty);
  }
}

// No key ends the program, not even in the moments the display library is not in raw mode
// (its start, the last screen and the notes): Ctrl+\\, Ctrl+C and Ctrl+Z typed then are
// bytes of the input, and from the end on those keys are ignored. Afterwards the shell has
// its signal keys again. The child has the pty as its controlling terminal, as the program
// has its window, and reads a line each time; it reports what it read.
TEST(EndingSignals, NoKeyEndsTheProgramWhileItRunsNorAtItsEnd) {
  testing_support::PtyPair pty;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int tty = open(pty.slave_path.c_str(), O_RDWR);  // the controlling terminal
    termios shell{};
    tcgetattr(tty, &shell);
    shell.c_lflag |= ISIG | ICANON;
    shell.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSANOW, &shell);
    char line[16];
    {
      const platform::KeysSendNoSignals quiet(tty);
      [[maybe_unused]] auto w = write(report[1], "r", 1);
      const auto n = read(tty, line, sizeof line);
      w = write(report[1], n == 4 ? "4" : "?", 1);
    }
    termios after{};
    tcgetattr(tty, &after);
    [[maybe_unused]] auto w = write(report[1], (after.c_lflag & ISIG) ? "s" : "?", 1);
    const auto n = read(tty, line, sizeof line);
    w = write(report[1], n == 1 ? "1" : "?", 1);
    _exit(0);
  }
  close(report[1]);
  char c = 0;
  ASSERT_EQ(read(report[0], &c, 1), 1);
  pty.write_master({0x1c, 0x03, 0x1a, '\n'});  // Ctrl+\\, Ctrl+C, Ctrl+Z
  ASSERT_EQ(read(report[0], &c, 1), 1);
  EXPECT_EQ(c, '4') << "the keys did not arrive as bytes";
  ASSERT_EQ(read(report[0], &c, 1), 1);
  EXPECT_EQ(c, 's') << "the shell's signal keys are not back";
  pty.write_master({0x1c, 0x03, '\n'});  // signals now, ignored: the line is empty
  ASSERT_EQ(read(report[0], &c, 1), 1);
  EXPECT_EQ(c, '1');
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "ended by signal " << WTERMSIG(status);
  close(report[0]);
}
