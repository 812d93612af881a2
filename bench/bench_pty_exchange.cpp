// The longest store and check (225 lines: 456 bytes out, 453 back) in real time over a
// pseudo-terminal, as a user runs it against tuergong-emu --pty: the program's exchange
// (gong_xfer) on the termios backend, the emulator as a separate process. Then the same
// send pass against a peer that echoes every byte, so that unread input waits during the
// whole pass (its answer is the echo, which the comparison finds wrong).
// Goals: each exchange within 1.02 x the line's limit (ten bit times per byte at 300 baud
// for every byte the line has to carry), and the program's CPU below 2 % of the wall time.
// The exchange with the emulator is measured whole, its fixed pauses (the program's 200 ms
// before sending, the gong's 20 ms before answering) inside the 2 %. The echo run carries
// half the bytes, where the 200 ms alone would be 1.3 %: its limit counts them.
//   bench_pty_exchange [path of tuergong-emu]   (default: next to this benchmark's folder)
// Takes about 50 s. Exits non-zero on a miss.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/esc_at_the_end.h"
#include "bench/longest_melody.h"
#include "bench/proc_stats.h"
#include "gong/gong_xfer.h"
#include "gong/uart.h"
#include "model/store.h"
#include "platform/clock/real_clock.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/serial/com_ports.h"
#include "platform/serial/termios_line.h"
#include "platform/sound/speaker.h"

namespace {

constexpr int kLines = 225;
constexpr int kBlockBytes = 2 * (kLines - 1) + 8;   // 456
constexpr int kAnswerBytes = 2 * (kLines - 1) + 5;  // 453
constexpr double kByteS = 10.0 / 300;

struct Run {
  double wall_s = 0;
  double cpu_s = 0;
  std::string result;
};

// The store and check of the longest melody on COM1 = the device at `path`.
Run store_and_check(const std::string& path) {
  setenv("TUERGONG_COM1", path.c_str(), 1);
  platform::serial::close_com_ports();
  platform::RealClock clock;
  bench::EscAtTheEnd keys(clock, "ES WURDE VERGLICHEN");
  platform::SilentSpeaker speaker;
  platform::Installation installed(clock, keys, speaker);
  bench::store_longest_melody(kLines);
  const uint16_t adr = gong::com_adr('1');
  Run r;
  if (adr == 0 || gong::com_init(adr) != gong::kInitOk) {
    r.result = "set-up failed";
    return r;
  }
  const double cpu0 = bench::own_cpu_seconds();
  const int64_t t0 = clock.now_us();
  gong::gong_xfer(adr, gong::Mode::store_and_check);
  r.cpu_s = bench::own_cpu_seconds() - cpu0;
  r.wall_s = static_cast<double>(keys.result_shown_us - t0) / 1e6;
  r.result = platform::sys().screen.row_text(18).substr(16, 48);
  platform::serial::close_com_ports();
  return r;
}

bool report(const char* what, const Run& r, double limit_s, bool want_ok) {
  const bool in_time = r.wall_s <= 1.02 * limit_s;
  const bool quiet = r.cpu_s <= 0.02 * r.wall_s;
  const bool ok = r.result.find("ALLES OK") != std::string::npos;
  std::printf(
      "%s:\n  %s\n  exchange %.3f s, line limit %.3f s: %.4f x %s\n"
      "  program CPU %.3f s = %.2f %% of the wall time %s\n",
      what, r.result.c_str(), r.wall_s, limit_s, r.wall_s / limit_s,
      in_time ? "(goal <= 1.02)" : "MISS (goal <= 1.02)", r.cpu_s,
      100 * r.cpu_s / std::max(r.wall_s, 1e-9), quiet ? "(goal < 2 %)" : "MISS (goal < 2 %)");
  return in_time && quiet && ok == want_ok;
}

// tuergong-emu --pty: its pid and the path it prints.
pid_t start_emulator(const std::string& exe, std::string& path, int& out_fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execl(exe.c_str(), exe.c_str(), "--pty", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  out_fd = fds[0];
  char c = 0;
  while (read(out_fd, &c, 1) == 1 && c != '\n') path += c;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string emu =
      argc > 1 ? argv[1] : (self.parent_path().parent_path() / "tuergong-emu").string();
  bool all_ok = true;

  {
    std::string path;
    int out = -1;
    const pid_t pid = start_emulator(emu, path, out);
    if (pid < 0 || path.rfind("/dev/", 0) != 0) {
      std::fprintf(stderr, "tuergong-emu (%s) gave no pty: \"%s\"\n", emu.c_str(), path.c_str());
      return 2;
    }
    // Let the emulator drain its output so it never blocks on the pipe.
    std::thread drain([out] {
      char buf[4096];
      while (read(out, buf, sizeof buf) > 0) {
      }
    });
    const long emu_ticks0 = bench::cpu_ticks(pid);
    const Run r = store_and_check(path);
    const double emu_cpu = static_cast<double>(bench::cpu_ticks(pid) - emu_ticks0) /
                           static_cast<double>(sysconf(_SC_CLK_TCK));
    const double limit = (kBlockBytes + kAnswerBytes) * kByteS;
    all_ok &= report("225 lines with tuergong-emu over a pty", r, limit, true);
    std::printf("  tuergong-emu CPU %.2f s = %.2f %%\n", emu_cpu, 100 * emu_cpu / r.wall_s);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    drain.join();
    close(out);
  }

  {
    std::string path;
    const int master = platform::serial::open_pty_master(path);
    const int keep = open(path.c_str(), O_RDWR | O_NOCTTY);  // no hang-up between opens
    std::atomic<bool> stop{false};
    std::thread echo([&] {
      char buf[256];
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0 && write(master, buf, static_cast<size_t>(n)) != n) break;
      }
    });
    const Run r = store_and_check(path);
    stop = true;
    echo.join();
    // The echo is the answer: the line carries the block only, after the program's 200 ms.
    all_ok &= report("the same send pass with a peer that echoes every byte", r,
                     0.2 + kBlockBytes * kByteS, false);
    close(keep);
    close(master);
  }
  return all_ok ? 0 : 1;
}
