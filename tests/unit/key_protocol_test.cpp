// The editor on a pseudo-terminal whose far end speaks the progressive keyboard protocol:
// it asks at start, switches "disambiguate" on when answered, takes ESC as CSI 27 u
// without the escape delay, and pops the mode again on every way out, before the
// terminal leaves the alternate screen. A far end that does not answer is left alone.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>

#include "support/editor_on_pty.h"

namespace {

// With an escape delay of ten seconds: an ESC that waited for it would outlast every
// wait of the test.
struct Editor : testing_support::EditorOnPty {
  Editor() : EditorOnPty(testing_support::Environment{{"ESCDELAY", "10000"}}) {}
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
