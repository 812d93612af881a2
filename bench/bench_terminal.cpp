// Measures the editor as a terminal program in the configuration users run (the sound
// setting left unset), on a pseudo-terminal:
//   - without any sound device: start to title screen (goal < 20 ms), resident memory
//     (goal <= 8 MB where the machine has no sound card: nothing of the sound libraries);
//     a paste of 1 MB at the editor screen dropped, beyond the keys the keyboard keeps,
//     so that ESC ends the program within 0.5 s of the paste's end;
//   - with a sound server that hung (its socket takes connections, nothing answers): ESC
//     on the title screen ends the program within 100 ms (with an escape delay of 10 ms);
//   - with a sound server (a private PulseAudio daemon with a null sink, as a desktop
//     has): start to title screen (goal < 50 ms), key to screen, resident memory (goal
//     < 10 MB), and the CPU of the editor and the sound server together while waiting for
//     a key (goal < 0.1 % of a core) and during playback (goal < 2 %).
// Exits with 1 when a goal is missed.
//   build/bench/bench_terminal build/tuergong [idle-seconds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/proc_stats.h"
#include "bench/pty_io.h"

namespace {
namespace fs = std::filesystem;
using namespace bench;  // the pseudo-terminal helpers

// Keeps reading (so the program never blocks on output) for the given time.
void drain_for(int fd, double ms) {
  const auto start = Clock::now();
  char buf[4096];
  while (ms_since(start) < ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(fd, buf, sizeof buf) <= 0) return;
  }
}

void send(int fd, const std::string& keys) { (void)!write(fd, keys.data(), keys.size()); }

struct Editor {
  pid_t pid = -1;
  int fd = -1;
  double start_ms = 0;  // to the title screen
};

// The editor on a new pseudo-terminal, sound unset, serial ports off; runtime_dir is
// where the sound libraries look for a sound server.
Editor start(const char* bin, const std::string& runtime_dir) {
  winsize ws{25, 80, 0, 0};
  Editor e;
  const std::string& state_home = bench::private_state_home();
  const auto t0 = Clock::now();
  e.pid = forkpty(&e.fd, nullptr, nullptr, &ws);
  if (e.pid == 0) {
    bench::program_environment(state_home);
    unsetenv("TUERGONG_SOUND");
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (runtime_dir + "/pulse").c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (runtime_dir + "/client.conf").c_str(), 1);
    execl(bin, bin, nullptr);
    _exit(127);
  }
  if (!read_until(e.fd, "Programm beenden", 5000)) {
    std::fprintf(stderr, "the title screen did not appear\n");
    std::exit(1);
  }
  e.start_ms = ms_since(t0);
  return e;
}

void stop(Editor& e) {
  send(e.fd, "\033");
  drain(e.fd, 300);
  kill(e.pid, SIGTERM);
  waitpid(e.pid, nullptr, 0);
  close(e.fd);
}

// Pastes 1 MB (letters and cursor keys, each a key the editor takes at once: no refusal
// beep, whose length would be measured instead) at the editor screen, reading the screen's
// output meanwhile; then sends ESC every 10 ms until the program has ended. Returns the
// time from the paste's last byte to the end, and the editor's CPU time from the paste on.
double paste_then_leave_ms(const char* bin, const std::string& runtime_dir, double* cpu_ms) {
  Editor e = start(bin, runtime_dir);
  send(e.fd, " ");
  read_until(e.fd, "INFO", 5000);
  drain(e.fd, 300);
  std::string paste;
  const std::string piece = "vvpp\033[A\033[Bllss\033[B\033OA";
  while (paste.size() < (1u << 20)) paste += piece;
  const int64_t cpu_before = bench::cpu_ns(e.pid);
  const int flags = fcntl(e.fd, F_GETFL);
  fcntl(e.fd, F_SETFL, flags | O_NONBLOCK);
  size_t sent = 0;
  char buf[4096];
  while (sent < paste.size()) {
    pollfd p{e.fd, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) break;
    if (p.revents & POLLIN) (void)!read(e.fd, buf, sizeof buf);
    if (p.revents & POLLOUT) {
      const ssize_t n =
          write(e.fd, paste.data() + sent, std::min<size_t>(4096, paste.size() - sent));
      if (n > 0) sent += static_cast<size_t>(n);
    }
  }
  fcntl(e.fd, F_SETFL, flags);
  const auto pasted = Clock::now();
  double left_ms = -1;
  while (ms_since(pasted) < 30'000) {
    send(e.fd, "\033");
    drain_for(e.fd, 10);
    siginfo_t ended{};  // left unreaped, so that its CPU time can still be read
    if (waitid(P_PID, static_cast<id_t>(e.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == e.pid) {
      left_ms = ms_since(pasted);
      break;
    }
  }
  *cpu_ms = static_cast<double>(bench::cpu_ns(e.pid) - cpu_before) / 1e6;
  if (left_ms < 0) kill(e.pid, SIGKILL);
  waitpid(e.pid, nullptr, 0);
  close(e.fd);
  return left_ms;
}

// A sound server that hung: its socket in runtime_dir/pulse takes connections (the
// kernel's backlog) and nothing ever answers. Closed with the returned descriptor.
int hung_server(const std::string& runtime_dir) {
  fs::create_directories(runtime_dir + "/pulse");
  const std::string path = runtime_dir + "/pulse/native";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
    return -1;
  return fd;
}

// The time from ESC on the title screen to the program's end, the longest of a few
// starts, each with ESC at once and some while the search still waits for the server.
// The escape delay is set to 10 ms (ESCDELAY), so that the time is the program's own.
double longest_esc_to_end_ms(const char* bin, const std::string& runtime_dir) {
  setenv("ESCDELAY", "10", 1);
  double longest = 0;
  for (int i = 0; i < 5; ++i) {
    Editor e = start(bin, runtime_dir);
    drain_for(e.fd, i * 300.0);
    const auto t = Clock::now();
    send(e.fd, "\033");
    double ms = -1;
    while (ms_since(t) < 30'000) {
      drain_for(e.fd, 1);
      if (waitpid(e.pid, nullptr, WNOHANG) == e.pid) {
        ms = ms_since(t);
        break;
      }
    }
    if (ms < 0) {
      kill(e.pid, SIGKILL);
      waitpid(e.pid, nullptr, 0);
      ms = 30'000;
    }
    close(e.fd);
    longest = std::max(longest, ms);
  }
  unsetenv("ESCDELAY");
  return longest;
}

// The median start time over a few starts (the machine may be busy).
double median_start_ms(const char* bin, const std::string& runtime_dir, long* rss_kb) {
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) {
    Editor e = start(bin, runtime_dir);
    t.push_back(e.start_ms);
    drain(e.fd, 300);
    if (rss_kb) *rss_kb = std::max(*rss_kb, bench::rss_kb(e.pid));
    stop(e);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// A private sound server with a null sink, stopped by the destructor.
struct SoundServer {
  explicit SoundServer(const std::string& dir) : dir_(dir) {
    const std::string env =
        "XDG_RUNTIME_DIR=" + dir + " HOME=" + dir + " PULSE_RUNTIME_PATH=" + dir + "/pulse ";
    const std::string cmd = env +
                            "pulseaudio -n --daemonize=yes --exit-idle-time=-1 "
                            "-L 'module-null-sink sink_name=bench rate=48000' "
                            "-L module-native-protocol-unix --log-target=file:" +
                            dir + "/log";
    if (std::system(cmd.c_str()) != 0) return;
    for (int i = 0; i < 100 && pid <= 0; ++i) {
      std::ifstream in(dir + "/pulse/pid");
      in >> pid;
      if (pid <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SoundServer() {
    if (pid > 0) kill(pid, SIGTERM);
  }
  pid_t pid = -1;
  std::string dir_;
};

// CPU of the given processes together over `seconds`, in % of one core.
double cpu_pct(const std::vector<pid_t>& pids, int fd, double seconds) {
  auto total = [&] {
    int64_t ns = 0;
    for (pid_t p : pids) ns += bench::cpu_ns(p);
    return ns;
  };
  const int64_t before = total();
  drain_for(fd, seconds * 1000);
  return 100.0 * static_cast<double>(total() - before) / (seconds * 1e9);
}

bool check(bool ok, const char* what) {
  if (!ok) std::printf("MISSED: %s\n", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/tuergong [idle-seconds]\n", argv[0]);
    return 2;
  }
  const char* bin = argv[1];
  const double idle_s = argc > 2 ? std::atof(argv[2]) : 10;
  const fs::path tmp = fs::temp_directory_path() / ("bench-terminal-" + std::to_string(getpid()));
  const std::string quiet = (tmp / "no-sound").string(), served = (tmp / "served").string();
  fs::create_directories(quiet);
  fs::create_directories(served);
  for (const auto& d : {quiet, served}) std::ofstream(d + "/client.conf") << "autospawn = no\n";
  bool ok = true;

  long quiet_rss = 0;
  const double quiet_start = median_start_ms(bin, quiet, &quiet_rss);
  // The memory goal only where the machine has no sound card: with one, SDL2 finds it.
  std::error_code ec;
  const bool card = fs::exists("/dev/snd", ec) || fs::exists("/dev/dsp", ec);
  std::printf("no sound device: start to title screen %.1f ms (goal < 20 ms), %ld kB resident %s\n",
              quiet_start, quiet_rss,
              card ? "(this machine has a sound card: no goal)" : "(goal <= 8 MB)");
  ok &= check(quiet_start < 20, "start without a sound device");
  if (!card) ok &= check(quiet_rss <= 8 * 1024, "resident memory without a sound server or card");

  double paste_cpu_ms = 0;
  const double paste_ms = paste_then_leave_ms(bin, quiet, &paste_cpu_ms);
  std::printf(
      "1 MB pasted at the editor screen: ESC ends the program %.0f ms after the paste "
      "(goal < 500 ms), the editor's CPU %.0f ms\n",
      paste_ms, paste_cpu_ms);
  ok &= check(paste_ms >= 0 && paste_ms < 500, "a 1 MB paste dropped");

  const std::string hung = (tmp / "hung").string();
  fs::create_directories(hung);
  std::ofstream(hung + "/client.conf") << "autospawn = no\n";
  const int hung_fd = hung_server(hung);
  const double esc_ms = longest_esc_to_end_ms(bin, hung);
  close(hung_fd);
  std::printf(
      "sound server that hung: ESC on the title screen to the end %.1f ms (goal < 100 ms)\n",
      esc_ms);
  ok &= check(esc_ms < 100, "ESC with a sound server that hung");

  SoundServer server(served);
  if (server.pid <= 0) {
    std::printf("MISSED: the sound server (pulseaudio) did not start\n");
    fs::remove_all(tmp);
    return 1;
  }
  const double served_start = median_start_ms(bin, served, nullptr);
  std::printf("sound server: start to title screen %.1f ms (goal < 50 ms)\n", served_start);
  ok &= check(served_start < 50, "start with a sound server");

  Editor e = start(bin, served);
  drain(e.fd, 300);
  send(e.fd, " ");
  read_until(e.fd, "INFO", 5000);
  drain(e.fd, 300);

  // Key to screen: Up and Down alternate, each answered by a redraw of the note name.
  std::vector<double> latencies;
  for (int i = 0; i < 200; ++i) {
    const auto t = Clock::now();
    send(e.fd, i % 2 == 0 ? "\033[A" : "\033[B");
    char buf[4096];
    pollfd p{e.fd, POLLIN, 0};
    if (poll(&p, 1, 1000) > 0 && read(e.fd, buf, sizeof buf) > 0) latencies.push_back(ms_since(t));
    drain(e.fd, 5);
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("key to screen: median %.3f ms, 95th %.3f ms over %zu keys\n",
              latencies[latencies.size() / 2], latencies[latencies.size() * 95 / 100],
              latencies.size());

  // A refusal beep first, so that the sound device has been used, then waiting.
  send(e.fd, "x");
  drain_for(e.fd, 1500);
  const double idle = cpu_pct({e.pid, server.pid}, e.fd, idle_s);
  std::printf(
      "waiting for a key: editor and sound server %.3f %% of a core over %.0f s "
      "(goal < 0.1 %%)\n",
      idle, idle_s);
  ok &= check(idle < 0.1, "CPU while waiting for a key");

  // Playback of 20 lines (about 14 s), measured in its middle.
  for (int i = 0; i < 19; ++i) send(e.fd, "\r");
  drain(e.fd, 300);
  send(e.fd, "\033OQ");
  drain_for(e.fd, 1000);
  const int64_t editor_before = bench::cpu_ns(e.pid);
  const double playing = cpu_pct({e.pid, server.pid}, e.fd, 8);
  const double editor_share = static_cast<double>(bench::cpu_ns(e.pid) - editor_before) / 8e7;
  std::printf(
      "during playback: editor and sound server %.2f %% of a core over 8 s (goal < 2 %%), "
      "the editor %.2f %%\n",
      playing, editor_share);
  ok &= check(playing < 2, "CPU during playback");

  const long rss = bench::rss_kb(e.pid);
  std::printf("resident memory with the sound device in use: %ld kB (goal < 10 MB)\n", rss);
  ok &= check(rss < 10 * 1024, "resident memory");
  drain_for(e.fd, 6000);  // the end of the playback
  stop(e);
  fs::remove_all(tmp);
  return ok ? 0 : 1;
}
