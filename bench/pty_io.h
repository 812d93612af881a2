// Talking to the program on a pseudo-terminal's master side: waiting for a text in its
// output, and dropping output until it has gone quiet.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads what the program sends until `needle` was seen or the timeout passed.
inline bool read_until(int fd, const std::string& needle, int timeout_ms) {
  const auto start = Clock::now();
  std::string seen;
  char buf[4096];
  while (ms_since(start) < timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<size_t>(n));
    if (seen.find(needle) != std::string::npos) return true;
  }
  return false;
}

// A folder of the benchmark's own for what the program keeps between runs (the copies of a
// melody left unsaved at ESC), so that benchmark runs never add to the user's; it goes at
// the benchmark's exit. Made on the first call, which must come before the first fork.
inline const std::string& private_state_home() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "tuergong-bench-XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return t;
  }();
  static const bool removed_at_exit =
      std::atexit([] { std::filesystem::remove_all(private_state_home()); }) == 0;
  (void)removed_at_exit;
  return dir;
}

// In the child before it runs the program: the terminal a user's is, no serial port, and
// the private state folder.
inline void program_environment(const std::string& state_home) {
  setenv("TERM", "xterm-256color", 1);
  for (const char* v : {"TUERGONG_COM1", "TUERGONG_COM2", "TUERGONG_COM3", "TUERGONG_COM4"})
    setenv(v, "none", 1);
  setenv("XDG_STATE_HOME", state_home.c_str(), 1);
}

// Reads and drops output until none came for quiet_ms.
inline void drain(int fd, int quiet_ms) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, quiet_ms) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace bench
