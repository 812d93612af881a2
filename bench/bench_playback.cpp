// Playback timing of the real program: a melody of 225 lines of every length is typed into
// the editor on a pseudo-terminal and played with F2 at tempo 16 and at tempo 1, into the
// WAV backend ("wav") and, as users hear it, through a real sound server ("pulse"): a
// private PulseAudio daemon with a null sink whose monitor parec records, the program
// started with TUERGONG_SOUND unset. The sound file is then read back: every tone's start
// and end against the line formula (3 x r_ges gap, zeit x r_ges tone), measured from the
// first tone, and each tone's frequency against its truncated Hz value.
// Also the CPU the program (and the sound server) used while playing, and while idle in
// the editor before.
// The expected values come from the music, not from the program's tables: equal
// temperament with A = 440 Hz at note index 22, a whole note of 160 units, dotted lengths
// one and a half times the plain ones.
// Goals, "wav": every boundary within 1 ms of the formula, every tone sample for sample the
// square wave of its truncated Hz value, under 2 % of one core while playing (idle is
// reported; its goal is bench_terminal's, which runs the program as users start it).
// "pulse": every boundary within 2 ms of the formula, every frequency within 0.5 Hz (a tone
// that is the exact square wave of its Hz value has it; others are fitted from their sign
// changes); editor and sound server together at most 3 x what paplay and the server use
// for the WAV file of the same melody at paplay's default settings, both measured in the
// same run on plays that nothing records (the recording, parec, would make the server work
// for itself); and Space in the middle of a line: the melody ends with that line, exact to
// 2 ms, though seconds of it were written ahead, and nothing sounds after it.
// On the real clock ("clock"), no change asked for later than 30 ms (the audio device's
// latency) after the time it belongs to. Exits 1 when one is missed.
// The mode "clock" plays the same melody in this process on the real clock, with a
// speaker that notes how late each change was asked for against the time it belongs to:
// what a PC speaker, which sounds at the moment of the call, is off by, and how much of
// the audio device's latency (one and a half buffers, 192 ms) the program needs.
//   build/bench/bench_playback build/tuergong [wav|pulse|clock] [16|1] [lines]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/store.h"
#include "platform/clock/real_clock.h"
#include "platform/platform.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/wav_render.h"
#include "playback/anho.h"
#include "support/tone_runs.h"

#include "bench/proc_stats.h"
#include "bench/pty_io.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr unsigned kRate = 48000;

struct Line {
  int note, length;
};

// Hz of a note index, truncated as the speaker gets it; 0 for the pause.
unsigned note_hz(int note) {
  return note == 0 ? 0 : static_cast<unsigned>(440.0 * std::pow(2.0, (note - 22) / 12.0) + 1e-9);
}

// Duration units of a length index: 0 and 1 the whole note (dotted and plain), down to 8
// and 9 the sixteenth.
double length_units(int length) {
  const double plain = 160.0 / (1 << (length / 2));
  return length % 2 == 0 ? 1.5 * plain : plain;
}

// Milliseconds a melody plays at a tempo: per line a gap of 3 x r_ges, then its length.
double playing_ms(const std::vector<Line>& melody, int r_ges) {
  double ms = 0;
  for (const auto& line : melody) ms += (3.0 + length_units(line.length)) * r_ges;
  return ms;
}

constexpr double kBoundaryGoalMs = 1.0;        // into the WAV file: the program's own clock
constexpr double kServerBoundaryGoalMs = 2.0;  // through the sound server
constexpr double kServerHzGoal = 0.5;
constexpr double kPlayingCpuGoal = 2.0;  // % of one core, into the WAV file
constexpr double kPeerCpuGoal = 3.0;     // x paplay and the server, through the server
constexpr double kLatenessGoalUs = 30'000;

// Line i: length index i mod 10, note index i mod 37 (0 is the pause).
std::vector<Line> bench_melody(int lines) {
  std::vector<Line> m;
  for (int i = 0; i < lines; ++i) m.push_back({i % 37, i % 10});
  return m;
}

// The keys that turn the default line (Fis, 1/4) into the given one, one entry a key.
void add_keys_for(const Line& line, std::vector<std::string>& k) {
  if (line.note == 0) k.push_back("p");
  for (int n = 19; n < line.note; ++n) k.push_back("\033[A");
  for (int n = 19; n > line.note && line.note != 0; --n) k.push_back("\033[B");
  int l = 5;
  if (line.length % 2 == 0) k.push_back("v"), l = 4;
  for (; l < line.length; l += 2) k.push_back("\033[C");
  for (; l > line.length; l -= 2) k.push_back("\033[D");
}

// The keyboard holds 15 keys, as the PC's does: keys go in groups well below that, each
// once the program has answered the group before (its output has gone quiet).
constexpr size_t kKeysAtOnce = 8;

// The program on a pseudo-terminal, its output read all the time so it never blocks.
class Program {
 public:
  Program(const std::string& bin, const std::vector<std::pair<std::string, std::string>>& env) {
    winsize ws{25, 80, 0, 0};
    const std::string& state_home = bench::private_state_home();
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      bench::program_environment(state_home);
      // The sound output as the program chooses it by default, unless the mode sets one.
      unsetenv("TUERGONG_SOUND");
      unsetenv("SDL_AUDIODRIVER");
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execl(bin.c_str(), bin.c_str(), nullptr);
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard lock(m_);
        seen_.append(buf, static_cast<size_t>(n));
        last_output_ = Clock::now();
      }
    });
  }
  ~Program() {
    stop_ = true;
    reader_.join();
    close(fd_);
  }
  pid_t pid() const { return pid_; }
  void send(const std::string& s) {
    for (size_t off = 0; off < s.size();) {
      const ssize_t w = write(fd_, s.data() + off, std::min<size_t>(s.size() - off, 256));
      if (w > 0)
        off += static_cast<size_t>(w);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool wait_for(const std::string& text, int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
      {
        std::lock_guard lock(m_);
        if (seen_.find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void wait_quiet(int quiet_ms) {
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms / 4));
      std::lock_guard lock(m_);
      if (Clock::now() - last_output_ > std::chrono::milliseconds(quiet_ms)) return;
    }
  }
  // Waits for the end; returns the seconds it took.
  double wait_exit(int timeout_s) {
    const auto t0 = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - t0).count() < timeout_s) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_)
        return std::chrono::duration<double>(Clock::now() - t0).count();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    return -1;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::string seen_;
  Clock::time_point last_output_ = Clock::now();
};

// A private PulseAudio daemon with a null sink, set up by the script the audio test uses,
// and parec recording the sink's monitor into a raw file.
class SoundServer {
 public:
  explicit SoundServer(fs::path dir) : dir_(std::move(dir)) {
    ok_ = script({"start", dir_.string()}) == 0;
    std::ifstream pid_file(dir_ / "pulse" / "pid");
    if (!(pid_file >> server_pid_)) ok_ = false;
  }
  ~SoundServer() {
    stop_recording();
    script({"stop", dir_.string()});
  }
  bool ok() const { return ok_; }
  pid_t server_pid() const { return server_pid_; }
  pid_t recorder_pid() const { return recorder_pid_; }
  // What the program needs to find this server and no other.
  std::vector<std::pair<std::string, std::string>> client_env() const {
    return {{"XDG_RUNTIME_DIR", dir_.string()},
            {"HOME", dir_.string()},
            {"PULSE_RUNTIME_PATH", (dir_ / "pulse").string()}};
  }
  // The recording asks for a short latency, so that the server's sink renders little
  // ahead of what it plays: a stream that joins a sink running far ahead loses its start
  // in the monitor. The CPU is measured on plays that nothing records.
  void start_recording(const std::string& file) {
    recorder_pid_ = spawn({"record", dir_.string(), file});
  }
  void stop_recording() {
    if (recorder_pid_ <= 0) return;
    kill(recorder_pid_, SIGTERM);
    waitpid(recorder_pid_, nullptr, 0);
    recorder_pid_ = -1;
  }

 private:
  static pid_t spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::string> all = {"bash",
                                      TUERGONG_SOURCE_DIR "/tests/support/private_pulse.sh"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("bash", argv.data());
      _exit(127);
    }
    return pid;
  }
  static int script(const std::vector<std::string>& args) {
    int status = 0;
    waitpid(spawn(args), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }

  fs::path dir_;
  bool ok_ = false;
  pid_t server_pid_ = -1, recorder_pid_ = -1;
};

struct Tone {
  double start_ms, end_ms;
  unsigned hz;
  size_t line;
};

// Where the line formula puts each tone, counted from the moment F2 starts line 0.
std::vector<Tone> formula(const std::vector<Line>& melody, int r_ges) {
  std::vector<Tone> tones;
  double t = 0;
  for (size_t i = 0; i < melody.size(); ++i) {
    const Line& line = melody[i];
    const double length = length_units(line.length) * r_ges;
    t += 3.0 * r_ges;
    const unsigned hz = note_hz(line.note);
    if (hz != 0 && length > 0) tones.push_back({t, t + length, hz, i});
    t += length;
  }
  return tones;
}

bool same_as_square_wave(const std::vector<int16_t>& s, const tone_runs::Run& r, unsigned hz) {
  platform::SquareWave w(kRate);
  w.start(hz);
  for (int64_t i = r.start; i < r.end; ++i)
    if (s[static_cast<size_t>(i)] != w.next()) return false;
  return true;
}

// Where the recording leaves the formula: the first tones, in order, that do not start
// and end where they should (offsets from the first tone's start).
void show_departures(const std::vector<tone_runs::Run>& got, const std::vector<Tone>& want,
                     double goal_ms) {
  const auto at = [&](int64_t sample) { return (sample - got[0].start) * 1000.0 / kRate; };
  int shown = 0;
  for (size_t i = 0; i < std::min(got.size(), want.size()) && shown < 4; ++i) {
    const double ws = want[i].start_ms - want[0].start_ms, we = want[i].end_ms - want[0].start_ms;
    if (std::fabs(at(got[i].start) - ws) <= goal_ms && std::fabs(at(got[i].end) - we) <= goal_ms)
      continue;
    std::printf("  tone %zu (line %zu, %u Hz): %.3f-%.3f ms found, %.3f-%.3f ms expected\n", i,
                want[i].line, want[i].hz, at(got[i].start), at(got[i].end), ws, we);
    ++shown;
  }
}

// Where Space is sent: the middle of the first line that starts 2.5 s or more into the
// melody (the program reads it at that line's end), so that what was written ahead reaches
// well past it.
double space_moment_ms(const std::vector<Line>& melody, int r_ges) {
  double t = 0;
  for (const auto& line : melody) {
    const double ms = (3.0 + length_units(line.length)) * r_ges;
    if (t >= 2500) return t + ms / 2;
    t += ms;
  }
  return t / 2;
}

// The line of the melody that plays at t_ms.
size_t line_at(const std::vector<Line>& melody, int r_ges, double t_ms) {
  double t = 0;
  for (size_t i = 0; i < melody.size(); ++i) {
    t += (3.0 + length_units(melody[i].length)) * r_ges;
    if (t > t_ms) return i;
  }
  return melody.size() - 1;
}

// The recording of a play stopped with Space in `stop_line`: the tones of the lines up to
// it and no other, the last ending where the formula ends it.
bool stop_ends_the_melody(const std::vector<int16_t>& samples, const std::vector<Tone>& want,
                          size_t stop_line) {
  size_t tones = 0;
  while (tones < want.size() && want[tones].line <= stop_line) ++tones;
  const auto got = tone_runs::runs(samples);
  std::printf("  Space in line %zu: %zu tones recorded, %zu expected", stop_line, got.size(),
              tones);
  if (got.size() != tones || tones == 0) {
    std::printf(" (goal: equal)\n  goal MISSED\n");
    return false;
  }
  const double got_ms = static_cast<double>(got.back().end - got.front().start) * 1000.0 / kRate;
  const double want_ms = want[tones - 1].end_ms - want[0].start_ms;
  std::printf("; the last ends %.3f ms off the formula (goal: within %.0f ms)\n", got_ms - want_ms,
              kServerBoundaryGoalMs);
  return std::fabs(got_ms - want_ms) <= kServerBoundaryGoalMs;
}

// The peer: paplay with its default settings playing the WAV file of the same tones, on
// the same server, unrecorded. CPU in % of one core over the time it took.
struct PeerCost {
  double client = 0, server = 0;
  bool ok = false;
};
PeerCost paplay_cost(const SoundServer& server, const std::vector<Tone>& want, double play_ms,
                     const fs::path& dir) {
  std::vector<platform::ToneChange> changes;
  for (const auto& t : want) {
    changes.push_back({static_cast<int64_t>(t.start_ms * 1000), t.hz});
    changes.push_back({static_cast<int64_t>(t.end_ms * 1000), 0});
  }
  const fs::path wav = dir / "peer.wav";
  {
    const auto bytes = platform::render_wav(changes, static_cast<int64_t>(play_ms * 1000));
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  const int64_t s0 = bench::cpu_ns(server.server_pid());
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [k, v] : server.client_env()) setenv(k.c_str(), v.c_str(), 1);
    execlp("paplay", "paplay", wav.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  rusage used{};
  wait4(pid, &status, 0, &used);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  PeerCost c;
  const double client_ms = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
                           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
  c.client = 100.0 * client_ms / ms;
  c.server = 100.0 * static_cast<double>(bench::cpu_ns(server.server_pid()) - s0) / (ms * 1e6);
  c.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ms >= play_ms * 0.9;
  return c;
}

int run(const std::string& bin, const std::string& backend, int r_ges, int lines) {
  const bool server_mode = backend == "pulse";
  const fs::path dir = fs::temp_directory_path() / ("bench-playback-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / (server_mode ? "out.raw" : "out.wav")).string();
  std::optional<SoundServer> server;
  std::vector<std::pair<std::string, std::string>> env;
  if (server_mode) {
    server.emplace(dir);
    if (!server->ok()) {
      std::fprintf(stderr, "the private sound server did not start\n");
      return 1;
    }
    env = server->client_env();
    server->start_recording(file);
  } else {
    env = {{"TUERGONG_SOUND", "wav:" + file}};
  }
  const auto melody = bench_melody(lines);
  const auto want = formula(melody, r_ges);
  const double play_ms = playing_ms(melody, r_ges);

  double idle_cpu = 0, play_cpu = 0, exit_s = 0;
  double server_idle_cpu = 0, unrecorded_cpu = 0, unrecorded_server_cpu = 0;
  std::vector<int16_t> stopped;  // the play stopped with Space, recorded
  const auto server_ns = [&] { return server ? bench::cpu_ns(server->server_pid()) : 0; };
  const auto percent = [](int64_t ns, double ms) {
    return 100.0 * static_cast<double>(ns) / (ms * 1e6);
  };
  const auto play_for = [&](double ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms * 1000)));
  };
  const double stop_at_ms = space_moment_ms(melody, r_ges);
  {
    Program p(bin, env);
    if (!p.wait_for("Programm beenden", 5000)) {
      std::fprintf(stderr, "the title screen did not appear\n");
      return 1;
    }
    p.wait_quiet(100);
    p.send(" ");
    p.wait_for("INFO", 5000);
    std::vector<std::string> keys;
    add_keys_for(melody[0], keys);
    for (size_t i = 1; i < melody.size(); ++i) {
      keys.push_back("\r");
      add_keys_for(melody[i], keys);
    }
    for (int s = 16; s > r_ges; --s) keys.push_back("s");
    for (size_t i = 0; i < keys.size(); i += kKeysAtOnce) {
      std::string group;
      for (size_t j = i; j < std::min(keys.size(), i + kKeysAtOnce); ++j) group += keys[j];
      p.send(group);
      p.wait_quiet(30);
    }
    p.wait_quiet(500);

    int64_t t0 = bench::cpu_ns(p.pid()), s0 = server_ns();
    play_for(3000);
    idle_cpu = percent(bench::cpu_ns(p.pid()) - t0, 3000);
    server_idle_cpu = percent(server_ns() - s0, 3000);

    t0 = bench::cpu_ns(p.pid());
    p.send("\033OQ");  // F2
    play_for(play_ms);
    play_cpu = percent(bench::cpu_ns(p.pid()) - t0, play_ms);
    // The last tone leaves the server up to the device's latency later.
    play_for(1000);
    if (server_mode) {
      server->stop_recording();
      // The same melody again, unrecorded: what the program and the server cost.
      t0 = bench::cpu_ns(p.pid()), s0 = server_ns();
      p.send("\033OQ");
      play_for(play_ms);
      unrecorded_cpu = percent(bench::cpu_ns(p.pid()) - t0, play_ms);
      unrecorded_server_cpu = percent(server_ns() - s0, play_ms);
      play_for(1000);
      // Stopped with Space in the middle of a line, recorded.
      const std::string stop_file = (dir / "stopped.raw").string();
      server->start_recording(stop_file);
      play_for(300);  // the recorder's stream is set up
      p.send("\033OQ");
      play_for(stop_at_ms);
      p.send(" ");
      play_for(3000);
      server->stop_recording();
      stopped = tone_runs::read_raw(stop_file);
    }
    p.send("\033");
    exit_s = p.wait_exit(120);
  }

  std::vector<int16_t> samples;
  PeerCost peer;
  if (server_mode) {
    samples = tone_runs::read_raw(file);
    peer = paplay_cost(*server, want, play_ms, dir);
  } else {
    const auto w = tone_runs::read_wav(file);
    if (!w || w->data_size + 44 != w->file_size) {
      std::fprintf(stderr, "%s is not a complete WAV file\n", file.c_str());
      return 1;
    }
    samples = w->samples;
  }
  server.reset();
  fs::remove_all(dir);

  const auto got = tone_runs::runs(samples);
  std::printf("%s, tempo %d, %d lines: %zu tones expected, %zu found; playing %.1f s\n",
              backend.c_str(), r_ges, lines, want.size(), got.size(), play_ms / 1000);
  if (got.empty()) return 1;
  const double boundary_goal = server_mode ? kServerBoundaryGoalMs : kBoundaryGoalMs;
  if (got.size() != want.size()) {
    show_departures(got, want, boundary_goal);
    std::printf("  goal MISSED\n");
    return 1;
  }
  // Offsets of every start and end from the first tone's start; lengths of every tone
  // and of the silence before the next.
  std::vector<double> errors;
  double last_error = 0, worst_tone = 0, worst_gap = 0;
  double worst_hz = 0, worst_hz_long = 0;  // all tones; tones of 100 ms or more
  double worst_hz_off = 0;                 // the tones that are not the exact square wave
  int exact_waves = 0;
  const auto ms = [](int64_t sample) { return static_cast<double>(sample) * 1000.0 / kRate; };
  for (size_t i = 0; i < got.size(); ++i) {
    for (const auto& [sample, wanted] :
         {std::pair{got[i].start, want[i].start_ms}, {got[i].end, want[i].end_ms}}) {
      const double err = (ms(sample - got[0].start)) - (wanted - want[0].start_ms);
      errors.push_back(std::fabs(err));
      last_error = err;
    }
    worst_tone = std::max(
        worst_tone, std::fabs(ms(got[i].end - got[i].start) - (want[i].end_ms - want[i].start_ms)));
    if (i + 1 < got.size())
      worst_gap = std::max(worst_gap, std::fabs(ms(got[i + 1].start - got[i].end) -
                                                (want[i + 1].start_ms - want[i].end_ms)));
    const double hz_error = std::fabs(tone_runs::fitted_hz(got[i], kRate) - want[i].hz);
    worst_hz = std::max(worst_hz, hz_error);
    if (want[i].end_ms - want[i].start_ms >= 100) worst_hz_long = std::max(worst_hz_long, hz_error);
    // A tone that is sample for sample the square wave of its Hz value has that frequency;
    // the fit over a short tone's whole-sample sign changes can be off by more than 0.5 Hz.
    if (same_as_square_wave(samples, got[i], want[i].hz))
      ++exact_waves;
    else
      worst_hz_off = std::max(worst_hz_off, hz_error);
  }
  std::vector<double> sorted = errors;
  std::sort(sorted.begin(), sorted.end());
  std::printf(
      "  boundaries: worst %.4f ms, median %.4f ms, last %.4f ms over %zu (goal: all within %.0f "
      "ms);\n"
      "              lengths: worst tone %.4f ms off, worst silence between tones %.4f ms off\n",
      sorted.back(), sorted[sorted.size() / 2], last_error, sorted.size(), boundary_goal,
      worst_tone, worst_gap);
  // A fit over the sign changes of a 10 ms tone is only as good as their whole-sample
  // positions allow; the sample-exact comparison is the sharper test.
  std::printf(
      "  frequency: %d of %zu tones sample for sample the square wave of the truncated Hz value;\n"
      "             fitted from the sign changes: worst %.3f Hz off, %.3f Hz for tones of 100 ms "
      "or more;\n"
      "             the tones that are not the exact wave: worst %.3f Hz off%s\n",
      exact_waves, got.size(), worst_hz, worst_hz_long, worst_hz_off,
      server_mode ? " (goal: all within 0.5 Hz)" : " (goal: there are none)");
  std::printf(
      "  CPU: %.3f %% of one core while playing, %.3f %% idle in the editor; exit after ESC %.2f "
      "s\n",
      play_cpu, idle_cpu, exit_s);
  bool cpu_met = true;
  if (server_mode) {
    const double ours = unrecorded_cpu + unrecorded_server_cpu;
    const double theirs = peer.client + peer.server;
    std::printf(
        "       unrecorded: editor %.3f %% + sound server %.3f %% = %.3f %%; paplay (the WAV, its\n"
        "       defaults) %.3f %% + server %.3f %% = %.3f %%: %.2f x (goal <= %.0f x); server idle "
        "%.3f %%\n",
        unrecorded_cpu, unrecorded_server_cpu, ours, peer.client, peer.server, theirs,
        theirs > 0 ? ours / theirs : 0.0, kPeerCpuGoal, server_idle_cpu);
    cpu_met = peer.ok && ours <= kPeerCpuGoal * theirs;
    if (!peer.ok) std::printf("       paplay did not play the WAV file\n");
  } else {
    std::printf("       %.3f %% while playing (goal < %.0f %%)\n", play_cpu, kPlayingCpuGoal);
    cpu_met = play_cpu < kPlayingCpuGoal;
  }
  const bool stop_met =
      !server_mode || stop_ends_the_melody(stopped, want, line_at(melody, r_ges, stop_at_ms));
  const bool sound_met =
      server_mode ? worst_hz_off <= kServerHzGoal : exact_waves == static_cast<int>(got.size());
  const bool met =
      sorted.back() <= boundary_goal && sound_met && cpu_met && stop_met && exit_s >= 0;
  if (sorted.back() > boundary_goal) show_departures(got, want, boundary_goal);
  if (!met) std::printf("  goal MISSED\n");
  return met ? 0 : 1;
}

// A keyboard without keys, and a speaker that notes the lateness of every change.
struct NoKeys final : platform::Keyboard {
  bool key_waiting() override { return false; }
  uint8_t read_key() override { return 0; }
};
struct LatenessSpeaker final : platform::Speaker {
  explicit LatenessSpeaker(platform::Clock& c) : clock(c) {}
  void tone(unsigned) override { note(); }
  void silence() override { note(); }
  void note() { late_us.push_back(static_cast<double>(clock.now_us() - clock.logical_now_us())); }
  platform::Clock& clock;
  std::vector<double> late_us;
};

int run_on_clock(int r_ges, int lines) {
  platform::RealClock clock;
  NoKeys keys;
  LatenessSpeaker speaker(clock);
  platform::Installation installed(clock, keys, speaker);
  const auto melody = bench_melody(lines);
  model::zmax = static_cast<int16_t>(lines - 1);
  for (int i = 0; i < lines; ++i) {
    model::no[static_cast<size_t>(i)] = static_cast<uint8_t>(melody[static_cast<size_t>(i)].note);
    model::la[static_cast<size_t>(i)] = static_cast<uint8_t>(melody[static_cast<size_t>(i)].length);
  }
  model::z = 0;
  model::r_ges = static_cast<int16_t>(r_ges);
  const auto t0 = Clock::now();
  playback::anho();
  const double took_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  const double want_ms = playing_ms(melody, r_ges);
  auto late = speaker.late_us;
  std::sort(late.begin(), late.end());
  std::printf(
      "clock, tempo %d, %d lines: %zu changes asked for; the whole took %.3f ms, the formula %.0f "
      "ms\n",
      r_ges, lines, late.size(), took_ms, want_ms);
  std::printf(
      "  lateness of the calls: median %.0f us, 99th %.0f us, worst %.0f us (goal < %.0f us)\n",
      late[late.size() / 2], late[late.size() * 99 / 100], late.back(), kLatenessGoalUs);
  if (late.back() >= kLatenessGoalUs) {
    std::printf("  goal MISSED\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s path/to/tuergong [wav|pulse|clock] [16|1] [lines]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> backends = {"wav", "pulse"};
  std::vector<int> tempos = {16, 1};
  if (argc > 2) backends = {argv[2]};
  if (argc > 3) tempos = {std::atoi(argv[3])};
  const int lines = argc > 4 ? std::atoi(argv[4]) : 225;
  int status = 0;
  for (const auto& b : backends)
    for (int t : tempos)
      status |= b == "clock" ? run_on_clock(t, lines) : run(argv[1], b, t, lines);
  return status;
}
