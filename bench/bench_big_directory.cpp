// Measures the editor in and below a big directory: N melody files whose names share a
// long prefix, so that every one needs a short alias (MELODI~1.LID ... MEL~1000.LID ...).
// For 1 000, 10 000 and 100 000 names it times, on the real binary on a pseudo-terminal:
//   start  the program started in a directory below the big one, to the title screen;
//   F4     the program started in the big directory, from F4 to the too-many screen;
// and F4 once more in a directory of as many folders (whose listing searches it twice, for
// the files and then for the directories);
// and compares each with `ls -f` of the big directory (the best of three runs of each):
// the names read once, unsorted and without a status each, as the program needs them
// (`ls -l` would ask for every file's status, which the program does not).
// It also takes the resident memory at the title screen below the big directory and at the
// too-many screen in it, against the title screen below an empty directory at the same
// depth: what the run keeps for the names.
// Goals: from 100 000 names on, every time within 2 x `ls -f` of its directory (below that
// the program's own start, about 3 ms with an empty directory, and its screens outweigh the
// names: those rows show the trend); for every size, every memory figure within 20 MB of the
// empty directory's. Exits non-zero when one misses.
//   build/bench/bench_big_directory build/tuergong [names ...]   (default 1000 10000 100000)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/proc_stats.h"
#include "bench/pty_io.h"

namespace {
namespace fs = std::filesystem;
using namespace bench;  // the pseudo-terminal helpers

double best_of_three(const std::function<double()>& run) {
  double best = run();
  for (int i = 0; i < 2; ++i) best = std::min(best, run());
  return best;
}

// `ls -f dir` with its output thrown away, wall time in ms.
double ls_f(const std::string& dir) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("ls", "ls", "-f", dir.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ls -f %s failed\n", dir.c_str());
    std::exit(2);
  }
  return ms_since(t0);
}

constexpr double kMemoryGoalMb = 20;
constexpr int kTimeGoalFrom = 100000;  // names

// The program as a user starts it: drive C: over `drive_c`, working directory `cwd`.
struct Program {
  pid_t pid = -1;
  int fd = -1;
  Clock::time_point started;

  Program(const std::string& binary, const std::string& drive_c, const std::string& cwd) {
    winsize ws{25, 80, 0, 0};
    const std::string& state_home = bench::private_state_home();
    started = Clock::now();
    pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      bench::program_environment(state_home);
      setenv("TUERGONG_SOUND", "none", 1);
      setenv("TUERGONG_DRIVE_C", drive_c.c_str(), 1);
      execl(binary.c_str(), binary.c_str(), nullptr);
      _exit(127);
    }
  }
  ~Program() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(fd);
  }
  void expect(const std::string& needle, int timeout_ms) const {
    if (read_until(fd, needle, timeout_ms)) return;
    std::fprintf(stderr, "the program never showed \"%s\"\n", needle.c_str());
    std::exit(2);
  }
  void send(const char* keys) const { (void)!write(fd, keys, std::string(keys).size()); }
};

// Resident memory of the program once its output has gone quiet, in MB.
double resident_mb(const Program& p) {
  drain(p.fd, 200);
  return static_cast<double>(bench::rss_kb(p.pid)) / 1024.0;
}

struct Run {
  double ms = 0, resident_mb = 0;
};
Run better(Run a, const Run& b) {
  a.ms = std::min(a.ms, b.ms);
  a.resident_mb = b.resident_mb;  // the same in every run
  return a;
}

Run start_to_title(const std::string& binary, const std::string& drive_c, const std::string& cwd) {
  Program p(binary, drive_c, cwd);
  p.expect("Programm beenden", 120000);
  const double ms = ms_since(p.started);
  return {ms, resident_mb(p)};
}

Run f4_to_too_many(const std::string& binary, const std::string& drive_c, const std::string& cwd) {
  Program p(binary, drive_c, cwd);
  p.expect("Programm beenden", 120000);
  drain(p.fd, 100);
  p.send(" ");
  p.expect("INFO", 5000);
  drain(p.fd, 200);
  const auto t = Clock::now();
  p.send("\033OS");  // F4
  p.expect("Dies sind zu viele", 120000);
  const double ms = ms_since(t);
  return {ms, resident_mb(p)};
}

template <typename F>
Run best_run(F run) {
  Run best = run();
  for (int i = 0; i < 2; ++i) best = better(best, run());
  return best;
}

void make_files(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/melodie nummer %05d.lid", i);
    const int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::perror("create");
      std::exit(2);
    }
    close(fd);
  }
}

void make_folders(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/melodien ordner %05d", i);
    if (mkdir((dir + name).c_str(), 0755) != 0) {
      std::perror("mkdir");
      std::exit(2);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/tuergong [names ...]\n", argv[0]);
    return 2;
  }
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000, 100000};
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string binary = fs::absolute(argv[1]).string();
  std::string base = (fs::temp_directory_path() / "tuergong-bench-XXXXXX").string();
  if (!mkdtemp(base.data())) return 2;

  bool all_met = true;
  fs::create_directories(base + "/LEER/ARBEIT");
  const Run empty = best_run([&] { return start_to_title(binary, base, base + "/LEER/ARBEIT"); });
  std::printf("below an empty directory: start %.1f ms, resident %.1f MB\n", empty.ms,
              empty.resident_mb);
  for (const int count : counts) {
    const std::string big = base + "/LIEDER";
    fs::remove_all(big);
    fs::create_directories(big + "/ARBEIT");
    make_files(big, count);

    const double ls_ms = best_of_three([&] { return ls_f(big); });
    const Run start = best_run([&] { return start_to_title(binary, base, big + "/ARBEIT"); });
    const Run f4 = best_run([&] { return f4_to_too_many(binary, base, big); });
    const double start_more = start.resident_mb - empty.resident_mb;
    const double f4_more = f4.resident_mb - empty.resident_mb;
    const bool timed = count >= kTimeGoalFrom;
    const bool met = (!timed || (start.ms <= 2 * ls_ms && f4.ms <= 2 * ls_ms)) &&
                     start_more <= kMemoryGoalMb && f4_more <= kMemoryGoalMb;
    all_met = all_met && met;
    char time_goal[40] = "no time goal";
    if (timed) std::snprintf(time_goal, sizeof time_goal, "<= %.1f ms", 2 * ls_ms);
    std::printf(
        "%6d names: ls -f %7.1f ms | start below them %7.1f ms (%.2f x), %+.1f MB | F4 to the "
        "too-many screen %7.1f ms (%.2f x), %+.1f MB | goal %s, <= +%.0f MB: %s\n",
        count, ls_ms, start.ms, start.ms / ls_ms, start_more, f4.ms, f4.ms / ls_ms, f4_more,
        time_goal, kMemoryGoalMb, met ? "met" : "MISSED");

    // The same number of folders: F4 runs the browser's directory search right after its
    // file search of the same directory.
    fs::remove_all(big);
    fs::create_directories(big);
    make_folders(big, count);
    const double ls_dirs_ms = best_of_three([&] { return ls_f(big); });
    const Run f4_dirs = best_run([&] { return f4_to_too_many(binary, base, big); });
    const double f4_dirs_more = f4_dirs.resident_mb - empty.resident_mb;
    const bool dirs_met = (!timed || f4_dirs.ms <= 2 * ls_dirs_ms) && f4_dirs_more <= kMemoryGoalMb;
    all_met = all_met && dirs_met;
    if (timed) std::snprintf(time_goal, sizeof time_goal, "<= %.1f ms", 2 * ls_dirs_ms);
    std::printf(
        "%6d folders: ls -f %7.1f ms | F4 to the too-many screen %7.1f ms (%.2f x), %+.1f MB | "
        "goal %s, <= +%.0f MB: %s\n",
        count, ls_dirs_ms, f4_dirs.ms, f4_dirs.ms / ls_dirs_ms, f4_dirs_more, time_goal,
        kMemoryGoalMb, dirs_met ? "met" : "MISSED");
  }
  fs::remove_all(base);
  return all_met ? 0 : 1;
}
