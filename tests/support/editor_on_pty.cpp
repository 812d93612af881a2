#include "support/editor_on_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace testing_support {

EditorOnPty::EditorOnPty(const Environment& extra_env, const std::string& keyboard_tty) {
  const char* dir = std::getenv("TUERGONG_TEST_BIN_DIR");
  const std::string bin = std::string(dir ? dir : ".") + "/tuergong";
  char state[] = "/tmp/tuergong-state-XXXXXX";
  if (mkdtemp(state)) state_home = state;
  winsize ws{25, 80, 0, 0};
  pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("TUERGONG_SOUND", "none", 1);
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);  // copies of unsaved work go there
    for (const char* com : {"TUERGONG_COM1", "TUERGONG_COM2", "TUERGONG_COM3", "TUERGONG_COM4"})
      setenv(com, "none", 1);
    for (const auto& [name, value] : extra_env) setenv(name.c_str(), value.c_str(), 1);
    if (!keyboard_tty.empty()) {
      const int keys = open(keyboard_tty.c_str(), O_RDWR | O_NOCTTY);
      if (keys < 0 || dup2(keys, STDIN_FILENO) < 0) _exit(126);
    }
    execl(bin.c_str(), "tuergong", nullptr);
    _exit(127);
  }
}

EditorOnPty::~EditorOnPty() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(fd);
  std::error_code ec;
  if (!state_home.empty()) std::filesystem::remove_all(state_home, ec);
}

bool EditorOnPty::wait_for(const std::string& text, size_t from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    // On Linux the read fails with EIO once the slave side is closed, so an editor that has ended
    // returns false here without using up the 5 s.
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void EditorOnPty::send(const std::string& bytes) {
  [[maybe_unused]] auto r = write(fd, bytes.data(), bytes.size());
}

int EditorOnPty::ended() {
  wait_for(std::string("\x01 not sent \x02"));  // reads to the end of the output
  int status = -1;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50'000);
  // Keeps the destructor from signalling a process id that may since belong to another process.
  pid = -1;
  return status;
}

}  // namespace testing_support
