// Measures the editor as a terminal program: start to title screen, key to screen update,
// CPU while waiting for a key, resident memory. Runs the real binary on a pseudo-terminal,
// as users start it (sound left to its default) and with the sound off. Goals: start
// under 50 ms, median key to screen under 2 ms, under 0.5 % of one core while waiting,
// under 10 MB resident; exits 1 when one is missed.
//   build/bench/bench_terminal build/tuergong [idle-seconds]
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
#include "bench/pty_io.h"

namespace {
using bench::Clock;

using bench::drain;
using bench::ms_since;
using bench::read_until;

struct Measured {
  double start_ms = -1;
  std::vector<double> latencies;  // sorted
  double cpu_pct = 0;
  long rss_kb = 0;
};

// One run of the program; sound is TUERGONG_SOUND, nullptr for unset (the default: the
// first sound output that works).
bool measure(const char* bin, const char* sound, int idle_s, Measured& m) {
  winsize ws{25, 80, 0, 0};
  int fd = -1;
  const auto t0 = Clock::now();
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    if (sound)
      setenv("TUERGONG_SOUND", sound, 1);
    else
      unsetenv("TUERGONG_SOUND");
    for (const char* v : {"TUERGONG_COM1", "TUERGONG_COM2", "TUERGONG_COM3", "TUERGONG_COM4"})
      setenv(v, "none", 1);
    execl(bin, bin, nullptr);
    _exit(127);
  }
  if (!read_until(fd, "Programm beenden", 5000)) {
    std::fprintf(stderr, "the title screen did not appear\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
  }
  m.start_ms = ms_since(t0);
  drain(fd, 100);
  (void)!write(fd, " ", 1);
  read_until(fd, "INFO", 5000);
  drain(fd, 200);

  // Key to screen: Up and Down alternate, each answered by a redraw of the note name.
  for (int i = 0; i < 200; ++i) {
    const char* key = (i % 2 == 0) ? "\033[A" : "\033[B";
    const auto t = Clock::now();
    (void)!write(fd, key, 3);
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) > 0 && read(fd, buf, sizeof buf) > 0) m.latencies.push_back(ms_since(t));
    drain(fd, 5);
  }
  std::sort(m.latencies.begin(), m.latencies.end());

  // Waiting for a key: CPU used over idle_s seconds.
  const long ticks0 = bench::cpu_ticks(pid);
  sleep(static_cast<unsigned>(idle_s));
  const long ticks1 = bench::cpu_ticks(pid);
  m.cpu_pct = 100.0 * static_cast<double>(ticks1 - ticks0) / sysconf(_SC_CLK_TCK) / idle_s;
  m.rss_kb = bench::rss_kb(pid);

  (void)!write(fd, "\033", 1);
  drain(fd, 300);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(fd);
  return true;
}

constexpr double kStartGoalMs = 50, kKeyGoalMs = 2, kIdleCpuGoal = 0.5;
constexpr long kRssGoalKb = 10 * 1024;

// Prints the run against the goals; false when one is missed.
bool report(const char* config, const Measured& m, int idle_s) {
  std::printf("%s\n", config);
  std::printf("  start to title screen: %.1f ms (goal < %.0f ms)\n", m.start_ms, kStartGoalMs);
  const double median = m.latencies.empty() ? 1e9 : m.latencies[m.latencies.size() / 2];
  if (!m.latencies.empty())
    std::printf(
        "  key to screen: median %.3f ms, 95th %.3f ms over %zu keys (goal median < %.0f ms)\n",
        median, m.latencies[m.latencies.size() * 95 / 100], m.latencies.size(), kKeyGoalMs);
  std::printf("  CPU while waiting for a key: %.2f %% of one core over %d s (goal < %.1f %%)\n",
              m.cpu_pct, idle_s, kIdleCpuGoal);
  std::printf("  resident memory: %ld kB (goal < %ld kB)\n", m.rss_kb, kRssGoalKb);
  const bool met = m.start_ms < kStartGoalMs && median < kKeyGoalMs && m.cpu_pct < kIdleCpuGoal &&
                   m.rss_kb < kRssGoalKb;
  if (!met) std::printf("  goal MISSED\n");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/tuergong [idle-seconds]\n", argv[0]);
    return 2;
  }
  const int idle_s = argc > 2 ? std::atoi(argv[2]) : 10;
  bool met = true;
  const struct {
    const char* sound;
    const char* what;
  } configs[] = {
      {nullptr, "TUERGONG_SOUND unset (the default: the first sound output that works)"},
      {"none", "TUERGONG_SOUND=none"},
  };
  for (const auto& c : configs) {
    Measured m;
    met = measure(argv[1], c.sound, idle_s, m) && report(c.what, m, idle_s) && met;
  }
  return met ? 0 : 1;
}
