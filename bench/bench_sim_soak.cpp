// Soak run: back-to-back store-and-check exchanges of the editor's longest melody (225
// lines) on the simulated line in real time, through gong_xfer as the program runs it,
// while busy processes keep every core loaded. Goal: every exchange ends (shows its
// result) within twice the line's limit; a wait that never ends is a miss. Results other
// than "ALLES OK" are counted and shown: with the machine overloaded the program may be
// kept from running for longer than a character time, and the simulated 8250, which
// has a one-byte receiver like the PC's, then loses a byte of the answer (overrun).
//   bench_sim_soak [exchanges] [load processes]   (default 20 and twice the cores; ~11 min)
// Exits non-zero on a miss.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/esc_at_the_end.h"
#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/clock/real_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/serial/port_bus.h"
#include "platform/sound/speaker.h"
#include "sim/sim_port.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr int kLines = 225;
constexpr double kLineLimitS = (2.0 * (kLines - 1) + 8 + 2.0 * (kLines - 1) + 5) * 10 / 300;

std::vector<pid_t> start_load(int processes) {
  std::vector<pid_t> pids;
  for (int i = 0; i < processes; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      volatile unsigned long x = 0;
      while (true) x = x + 1;
    }
    pids.push_back(pid);
  }
  return pids;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const int load =
      argc > 2 ? std::atoi(argv[2]) : 2 * static_cast<int>(std::thread::hardware_concurrency());
  const double allowed_s = 2 * kLineLimitS;
  std::printf(
      "%d exchanges of %d lines on the simulated line, %d busy processes; each must end\n"
      "within %.1f s (twice the line's limit of %.2f s)\n",
      runs, kLines, load, allowed_s, kLineLimitS);
  const std::vector<pid_t> load_pids = start_load(load);

  // A wait that never ends would keep the run from reporting: a watchdog ends it.
  std::atomic<int64_t> started_ms{-1};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const int64_t s = started_ms;
      const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
      if (s >= 0 && now - s > static_cast<int64_t>(allowed_s * 1000)) {
        std::printf("MISS: an exchange did not end within %.1f s (hung)\n", allowed_s);
        for (pid_t p : load_pids) kill(p, SIGKILL);
        std::fflush(stdout);
        std::_Exit(1);
      }
    }
  });

  platform::RealClock clock;
  bench::EscAtTheEnd keys(clock, "ES WURDE VERGLICHEN");
  platform::SilentSpeaker speaker;
  platform::Installation installed(clock, keys, speaker);
  sim::SimPort port(kCom1);
  int misses = 0, mismatches = 0;
  double slowest = 0;
  for (int run = 1; run <= runs; ++run) {
    model::store_clear();
    model::zmax = kLines - 1;
    for (int i = 0; i < kLines; ++i) {
      model::no[i] = static_cast<uint8_t>(1 + (i + run) % 36);
      model::la[i] = static_cast<uint8_t>(i % 10);
    }
    model::r_ges = 16;
    const auto t0 = std::chrono::steady_clock::now();
    started_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t0.time_since_epoch()).count();
    const bool init_ok = gong::com_init(kCom1) == gong::kInitOk;
    platform::serial::BusRecording bus;  // to count the overruns the line status shows
    if (init_ok) gong::gong_xfer(kCom1, gong::Mode::store_and_check);
    started_ms = -1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const std::string result = platform::sys().screen.row_text(18);
    const bool ended = init_ok && result.find("ES WURDE VERGLICHEN") != std::string::npos;
    const bool ok = result.find("ALLES OK") != std::string::npos;
    const auto overruns = std::count_if(
        bus.accesses().begin(), bus.accesses().end(), [](const platform::serial::BusAccess& a) {
          return !a.write && a.port == kCom1 + 5 && (a.value & 0x02);
        });
    slowest = std::max(slowest, s);
    if (!ended) ++misses;
    if (!ok) ++mismatches;
    std::printf("%2d: %7.2f s  %s%s (overruns: %ld)\n", run, s,
                ended ? "" : "MISS: ", result.substr(16, 48).c_str(), static_cast<long>(overruns));
    std::fflush(stdout);
  }
  done = true;
  watchdog.join();
  for (pid_t p : load_pids) kill(p, SIGKILL);
  for (pid_t p : load_pids) waitpid(p, nullptr, 0);
  std::printf("%d of %d ended (%d with ALLES OK), slowest %.2f s (%.3f x the line's limit)\n",
              runs - misses, runs, runs - mismatches, slowest, slowest / kLineLimitS);
  return misses == 0 ? 0 : 1;
}
