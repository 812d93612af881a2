// The editor on a pseudo-terminal whose far end speaks the progressive keyboard protocol:
// it asks at start, switches "disambiguate" on when answered, takes ESC as CSI 27 u
// without the escape delay, and pops the mode again on every way out, before the
// terminal leaves the alternate screen. A far end that does not answer is left alone.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Editor {
  pid_t pid = -1;
  int fd = -1;
  std::string out;  // all it has sent so far

  // The editor with an escape delay of ten seconds: an ESC that waited for it would
  // outlast every wait of the test.
  Editor() {
    const char* dir = std::getenv("TUERGONG_TEST_BIN_DIR");
    const std::string bin = std::string(dir ? dir : ".") + "/tuergong";
    winsize ws{25, 80, 0, 0};
    pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("TUERGONG_SOUND", "none", 1);
      setenv("ESCDELAY", "10000", 1);
      for (const char* com : {"TUERGONG_COM1", "TUERGONG_COM2", "TUERGONG_COM3", "TUERGONG_COM4"})
        setenv(com, "none", 1);
      execl(bin.c_str(), "tuergong", nullptr);
      _exit(127);
    }
  }
  ~Editor() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(fd);
  }
  // Reads until the output holds `text` after position `from` (true), or up to 5 s.
  bool wait_for(const std::string& text, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      out.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The exit status once the program has ended (within 5 s), reading all it sends.
  int ended() {
    wait_for("\x01never\x02");
    int status = -1;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50'000);
    pid = -1;
    return status;
  }
};

const std::string kQuery = "\x1b[?u", kPush = "\x1b[>1u", kPop = "\x1b[<u";
const std::string kLeaveAlternateScreen = "\x1b[?1049l";

}  // namespace

TEST(KeyProtocol, AnAnsweringTerminalGetsItsModeAndEscActsAtOnce) {
  Editor e;
  ASSERT_TRUE(e.wait_for(kQuery));
  e.send("\x1b[?0u");
  ASSERT_TRUE(e.wait_for(kPush));
  ASSERT_TRUE(e.wait_for("(Leertaste / Space)"));
  e.send("\x1b[27u");  // ESC on the title screen ends the program
  const int status = e.ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const size_t pop = e.out.find(kPop);
  ASSERT_NE(pop, std::string::npos) << "the mode was not popped";
  EXPECT_LT(pop, e.out.rfind(kLeaveAlternateScreen)) << "popped on the wrong screen's stack";
}

TEST(KeyProtocol, ASignalPopsTheMode) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    Editor e;
    ASSERT_TRUE(e.wait_for(kQuery));
    e.send("\x1b[?1u");
    ASSERT_TRUE(e.wait_for(kPush));
    ASSERT_TRUE(e.wait_for("(Leertaste / Space)"));
    const size_t before = e.out.size();
    kill(e.pid, sig);
    const int status = e.ended();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_NE(e.out.find(kPop, before), std::string::npos) << sig;
  }
}

TEST(KeyProtocol, ATerminalThatDoesNotAnswerIsLeftAlone) {
  Editor e;
  ASSERT_TRUE(e.wait_for(kQuery));
  ASSERT_TRUE(e.wait_for("(Leertaste / Space)"));
  e.send("\x1b[27u");  // a key of the protocol still means ESC
  const int status = e.ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(e.out.find(kPush), std::string::npos);
  EXPECT_EQ(e.out.find(kPop), std::string::npos);
}
