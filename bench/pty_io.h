// Talking to the program on a pseudo-terminal's master side: waiting for a text in its
// output, and dropping output until it has gone quiet.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <chrono>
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

// Reads and drops output until none came for quiet_ms.
inline void drain(int fd, int quiet_ms) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, quiet_ms) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace bench
