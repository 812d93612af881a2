// tuergong-lid's speed and memory. Goals: converting a melody of 225 lines to every format
// but PDF and PNG, and back from each readable one, within its own bound in this process
// (about five times what it took on a busy machine: tens of microseconds for the small
// formats, a few milliseconds for the WAV file of 28 MB), so that a regression of ten
// times shows; the program's own time, with its start and the file's flush, is reported; reading a
// MIDI file of 1 MB takes under 100 ms and under 20 MB of memory; a text form of one line of 1 MB
// is refused within 50 ms; a hostile ringtone and MIDI file of 64 MB (millions of notes) are read
// with under 50 MB of memory beyond the input. Measured in this process on the library the program
// runs (the conversion itself), and on the program as users start it (with its start-up and the
// flush of the file to the disk, for comparison). Exits 1 when a goal is missed.
//   build/bench/bench_lid build/lid/tuergong-lid
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/heap_count.h"
#include "lid/formats.h"
#include "lid/rtttl.h"
#include "lid/sound.h"
#include "lid/text_form.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMidiGoalMs = 100, kMidiGoalMb = 20;
constexpr double kLongLineGoalMs = 50, kHostileGoalMb = 50;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

template <typename F>
double median_ms(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    t.push_back(ms_since(start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Line i: note i mod 37 (0 the rest), length i mod 10, at the default tempo: the longest
// melody the editor makes, with every note and length; it plays for almost five minutes.
lid::Melody bench_melody() {
  lid::Melody m;
  for (int i = 0; i < lid::kEditorLines; ++i)
    m.no.push_back(static_cast<uint8_t>(i % 37)), m.la.push_back(static_cast<uint8_t>(i % 10));
  return m;
}

void put_vlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[5];
  int n = 0;
  b[n++] = v & 0x7F;
  while (v >>= 7) b[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(b[--n]);
}

// A type-1 file of about `bytes` bytes: four tracks of chords and runs on their own
// channels, with running status, as a sequencer writes a long piece.
std::vector<uint8_t> big_midi(size_t bytes) {
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0x01, 0xE0};
  for (int track = 0; track < 4; ++track) {
    std::vector<uint8_t> t = {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20};
    bool status_written = false;  // after the first note, running status
    unsigned seed = 12345u + static_cast<unsigned>(track);
    while (t.size() < bytes / 4) {
      seed = seed * 1103515245u + 12345u;
      const int chord = 1 + static_cast<int>((seed >> 16) % 3);
      const int root = 40 + static_cast<int>((seed >> 8) % 40);
      const uint32_t length = 60u << ((seed >> 4) % 4);
      for (int k = 0; k < chord; ++k) {
        put_vlq(t, 0);
        if (!status_written) t.push_back(static_cast<uint8_t>(0x90 | track)), status_written = true;
        t.push_back(static_cast<uint8_t>(root + 4 * k));
        t.push_back(90);
      }
      for (int k = 0; k < chord; ++k) {
        put_vlq(t, k == 0 ? length : 0);
        t.push_back(static_cast<uint8_t>(root + 4 * k));
        t.push_back(0);  // note on at velocity 0 ends it
      }
    }
    t.insert(t.end(), {0, 0xFF, 0x2F, 0});
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    for (int k = 3; k >= 0; --k) f.push_back(static_cast<uint8_t>(t.size() >> (8 * k)));
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

struct Run {
  double ms;
  long peak_kb;
  int status;
};

// Starts the program with these arguments in `dir`, its output to /dev/null.
Run run_program(const std::string& program, std::vector<std::string> args, const fs::path& dir) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  const double ms = ms_since(start);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&fa);
  return {ms, use.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// One line of `bytes` bytes: a note and then lengths without end, or a note, blanks
// and a length with a word after it, so that the reader has to cross the whole line.
std::string long_text_line(size_t bytes, bool blanks) {
  std::string text = "Tempo 0\nC";
  if (blanks) return text + std::string(bytes, ' ') + "1/4 x\n";
  while (text.size() < bytes) text += " 1/4";
  return text + "\n";
}

// A ringtone of `bytes` bytes: nothing but short notes.
std::string hostile_ringtone(size_t bytes) {
  std::string text = "lang:d=4,o=5,b=120:";
  while (text.size() < bytes) text += "c,d,";
  return text + "e";
}

// A type-0 file of `bytes` bytes: one track of short notes, running status.
std::vector<uint8_t> hostile_midi(size_t bytes) {
  std::vector<uint8_t> t = {0, 0x90, 60, 90};
  while (t.size() < bytes) t.insert(t.end(), {10, 60, 0, 0, 60, 90});
  t.insert(t.end(), {10, 60, 0, 0, 0xFF, 0x2F, 0});
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
  f.insert(f.end(), {'M', 'T', 'r', 'k'});
  for (int k = 3; k >= 0; --k) f.push_back(static_cast<uint8_t>(t.size() >> (8 * k)));
  f.insert(f.end(), t.begin(), t.end());
  return f;
}

// The time and the heap one read of `bytes` takes, beyond the bytes themselves.
template <typename F>
std::pair<double, double> read_cost(F&& read) {
  const size_t before = bench::heap_in_use();
  bench::start_peak();
  const auto start = Clock::now();
  read();
  const double ms = ms_since(start);
  return {ms, static_cast<double>(bench::heap_peak() - before) / (1 << 20)};
}

// Inputs made to cost time or memory: each within its goal.
bool hostile_inputs() {
  bool ok = true;
  for (const bool blanks : {false, true}) {
    const std::string line = long_text_line(1 << 20, blanks);
    const double ms = median_ms(5, [&] { (void)lid::read_text(line); });
    const bool met = ms < kLongLineGoalMs && !lid::read_text(line).melody;
    ok &= met;
    std::printf("text form, one line of %zu bytes (%s) refused in %.2f ms; goal %.0f ms %s\n",
                line.size(), blanks ? "blanks" : "tokens", ms, kLongLineGoalMs,
                met ? "" : "MISSED");
  }
  {
    const std::string text = hostile_ringtone(64 << 20);
    size_t lines = 0;
    const auto [ms, mb] = read_cost([&] { lines = lid::read_rtttl(text).melody->no.size(); });
    const bool met = mb < kHostileGoalMb && lines == lid::kEditorLines;
    ok &= met;
    std::printf("ringtone of %zu bytes to %zu lines: %.0f ms, %.1f MB of heap; goal %.0f MB %s\n",
                text.size(), lines, ms, mb, kHostileGoalMb, met ? "" : "MISSED");
  }
  {
    const auto midi = hostile_midi(64 << 20);
    size_t lines = 0;
    const auto [ms, mb] = read_cost([&] { lines = lid::read_midi(midi).melody->no.size(); });
    const bool met = mb < kHostileGoalMb && lines == lid::kEditorLines;
    ok &= met;
    std::printf("MIDI of %zu bytes to %zu lines: %.0f ms, %.1f MB of heap; goal %.0f MB %s\n\n",
                midi.size(), lines, ms, mb, kHostileGoalMb, met ? "" : "MISSED");
  }
  return ok;
}

void save(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s build/lid/tuergong-lid\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  std::string dir_template = (fs::temp_directory_path() / "bench-lid-XXXXXX").string();
  if (!mkdtemp(dir_template.data())) return 2;
  const fs::path dir = dir_template;
  bool missed = false;

  // First the MIDI file, while this process is small: a child's peak memory counts what
  // its parent held when it was started.
  { save(dir / "gross.mid", big_midi(1 << 20)); }
  const Run info = run_program(program, {"info", "gross.mid"}, dir);
  const auto midi = big_midi(1 << 20);
  size_t lines = 0;
  const double read_ms = median_ms(5, [&] { lines = lid::read_midi(midi).melody->no.size(); });
  const size_t before = bench::heap_in_use();
  bench::start_peak();
  (void)lid::read_midi(midi);
  const double heap_mb = static_cast<double>(bench::heap_peak() - before) / (1 << 20);
  const double peak_mb = static_cast<double>(info.peak_kb) / 1024;
  const bool midi_ok =
      read_ms < kMidiGoalMs && heap_mb < kMidiGoalMb && peak_mb < kMidiGoalMb && info.status == 0;
  missed |= !midi_ok;
  std::printf(
      "MIDI of %zu bytes (4 tracks, chords) to %zu lines: %.1f ms and %.1f MB of heap in the "
      "library; the program's info: %.1f ms, a peak of %.1f MB resident; goals %.0f ms, %.0f MB "
      "%s\n\n",
      midi.size(), lines, read_ms, heap_mb, info.ms, peak_mb, kMidiGoalMs, kMidiGoalMb,
      midi_ok ? "" : "MISSED");

  missed |= !hostile_inputs();

  const auto lid_bytes = files::image_of(bench_melody());
  save(dir / "lied.lid", lid_bytes);
  // The bound of each conversion in this process, in ms: to the format, and from it.
  const auto goal_ms = [](lid::Format f, bool to) {
    switch (f) {
      case lid::Format::lid:
        return 0.01;
      case lid::Format::txt:
        return to ? 0.05 : 0.3;
      case lid::Format::rtttl:
        return to ? 0.03 : 0.1;
      case lid::Format::mid:
        return to ? 0.03 : 0.1;
      case lid::Format::wav:
        return 7.0;
      default:
        return 0.06;  // ly
    }
  };
  std::printf("225 lines, %.0f s of playing\n",
              static_cast<double>(lid::duration_ms(bench_melody())) / 1000);
  std::printf("%-6s %12s %14s %10s %16s\n", "format", "bytes", "library (ms)", "goal (ms)",
              "program (ms)");
  for (const lid::Format f : {lid::Format::lid, lid::Format::txt, lid::Format::rtttl,
                              lid::Format::mid, lid::Format::wav, lid::Format::ly}) {
    size_t size = 0;
    // The bytes as the program writes them: in the pieces it hands to the file.
    const double in_process = median_ms(21, [&] {
      const auto m = lid::read_lid(lid_bytes);
      size = 0;
      lid::write_melody(f, *m.melody, "lied", [&](std::span<const uint8_t> piece) {
        size += piece.size();
        return true;
      });
    });
    const std::string out = "lied-out." + std::string(lid::extension_of(f));
    std::vector<double> runs;
    for (int i = 0; i < 11; ++i) {
      const Run r = run_program(program, {"convert", "--force", "lied.lid", out}, dir);
      if (r.status != 0) {
        std::fprintf(stderr, "the program failed on %s\n", out.c_str());
        return 2;
      }
      runs.push_back(r.ms);
    }
    std::sort(runs.begin(), runs.end());
    const bool ok = in_process < goal_ms(f, true);
    missed |= !ok;
    std::printf("%-6s %12zu %14.3f %10.2f %16.2f %s\n", std::string(lid::extension_of(f)).c_str(),
                size, in_process, goal_ms(f, true), runs[runs.size() / 2], ok ? "" : "MISSED");
  }
  // And back: each readable format to the editor's file.
  for (const lid::Format f : {lid::Format::txt, lid::Format::rtttl, lid::Format::mid}) {
    const auto bytes = lid::write_melody(f, *lid::read_lid(lid_bytes).melody, "lied");
    const double in_process = median_ms(21, [&] {
      const auto m = lid::read_melody(f, bytes);
      (void)files::image_of(*m.melody);
    });
    const bool ok = in_process < goal_ms(f, false);
    missed |= !ok;
    std::printf("%-6s -> lid %8zu %14.3f %10.2f %16s %s\n",
                std::string(lid::extension_of(f)).c_str(), bytes.size(), in_process,
                goal_ms(f, false), "", ok ? "" : "MISSED");
  }

  if (!std::getenv("BENCH_LID_KEEP"))
    fs::remove_all(dir);
  else
    std::printf("kept %s\n", dir.c_str());
  return missed ? 1 : 0;
}
