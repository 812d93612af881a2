// Measures the editor as a terminal program: start to title screen, key to screen update,
// CPU while waiting for a key, resident memory. Runs the real binary on a pseudo-terminal.
//   build/bench/bench_terminal build/tuergong
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/proc_stats.h"

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads what the program sends until `needle` was seen or the timeout passed.
bool read_until(int fd, const std::string& needle, int timeout_ms, std::string& seen) {
  const auto start = Clock::now();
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
void drain(int fd, int quiet_ms) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, quiet_ms) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/tuergong [idle-seconds]\n", argv[0]);
    return 2;
  }
  const int idle_s = argc > 2 ? std::atoi(argv[2]) : 10;
  winsize ws{25, 80, 0, 0};
  int fd = -1;
  const auto t0 = Clock::now();
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("TUERGONG_SOUND", "none", 1);
    for (const char* v : {"TUERGONG_COM1", "TUERGONG_COM2", "TUERGONG_COM3", "TUERGONG_COM4"})
      setenv(v, "none", 1);
    execl(argv[1], argv[1], nullptr);
    _exit(127);
  }
  std::string seen;
  if (!read_until(fd, "Programm beenden", 5000, seen)) {
    std::fprintf(stderr, "the title screen did not appear\n");
    return 1;
  }
  const double start_ms = ms_since(t0);
  drain(fd, 100);
  (void)!write(fd, " ", 1);
  seen.clear();
  read_until(fd, "INFO", 5000, seen);
  drain(fd, 200);

  // Key to screen: Up and Down alternate, each answered by a redraw of the note name.
  std::vector<double> latencies;
  for (int i = 0; i < 200; ++i) {
    const char* key = (i % 2 == 0) ? "\033[A" : "\033[B";
    const auto t = Clock::now();
    (void)!write(fd, key, 3);
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) > 0 && read(fd, buf, sizeof buf) > 0) latencies.push_back(ms_since(t));
    drain(fd, 5);
  }
  std::sort(latencies.begin(), latencies.end());

  // Waiting for a key: CPU used over idle_s seconds.
  const long ticks0 = bench::cpu_ticks(pid);
  sleep(static_cast<unsigned>(idle_s));
  const long ticks1 = bench::cpu_ticks(pid);
  const double cpu_pct =
      100.0 * static_cast<double>(ticks1 - ticks0) / sysconf(_SC_CLK_TCK) / idle_s;
  const long rss = bench::rss_kb(pid);

  (void)!write(fd, "\033", 1);
  drain(fd, 300);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);

  std::printf("start to title screen: %.1f ms (goal < 50 ms)\n", start_ms);
  if (!latencies.empty())
    std::printf("key to screen: median %.3f ms, 95th %.3f ms over %zu keys (goal median < 2 ms)\n",
                latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100],
                latencies.size());
  std::printf("CPU while waiting for a key: %.2f %% of one core over %d s (goal < 0.5 %%)\n",
              cpu_pct, idle_s);
  std::printf("resident memory: %ld kB (goal < 10 MB)\n", rss);
  return 0;
}
