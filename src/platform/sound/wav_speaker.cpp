#include "platform/sound/wav_speaker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/console/terminal_signals.h"
#include "platform/error_text.h"
#include "platform/sound/wav_render.h"

namespace platform {
namespace {

// The file being written. Plain data kept outside the object, so that the last-moment
// hook (run from a signal handler too) can write the sound up to the end and the sizes.
// The header's sizes are brought up to date after every write, so the file is a
// complete WAV file at any moment, even if the program is killed without warning; what
// a kill between the two writes would leave, the size keeper puts right.
struct OpenWav {
  int fd = -1;
  int keeper = -1;  // the write end of the size keeper's pipe
  Clock* clock = nullptr;
  WavTimeline timeline;
};
OpenWav g_wav;
bool g_hook_installed = false;
std::array<uint8_t, 8192> g_chunk{};

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void write_at(const uint8_t* data, size_t n, off_t offset) {
  while (n > 0) {
    const ssize_t w = pwrite(g_wav.fd, data, n, offset);
    if (w <= 0) return;  // a full disk loses sound, nothing else
    data += w;
    n -= static_cast<size_t>(w);
    offset += w;
  }
}

void write_header() {
  const auto h = wav_header(g_wav.timeline.written());
  write_at(h.data(), h.size(), 0);
}

// Writes the sound as it stands up to the program time t_us.
void sound_until(int64_t t_us) {
  WavTimeline& t = g_wav.timeline;
  int64_t due = t.due(t_us);
  if (due == 0) return;
  while (due > 0) {
    const int64_t n = std::min<int64_t>(due, g_chunk.size() / 2);
    const auto at = static_cast<off_t>(kWavHeaderBytes + 2 * t.written());
    for (int64_t i = 0; i < n; ++i) put_le(&g_chunk[2 * i], static_cast<uint16_t>(t.take()), 2);
    write_at(g_chunk.data(), static_cast<size_t>(2 * n), at);
    due -= n;
  }
  write_header();
}

void change_at(int64_t t_us, unsigned hz) {
  sound_until(t_us);
  g_wav.timeline.change(t_us, hz);
}

// However the program ends: the sound up to this moment, and the sizes. Only pwrite and
// arithmetic, so it may run from a signal handler.
void last_moment() {
  g_hook_installed = false;  // the hooks run once
  if (g_wav.fd < 0) return;
  sound_until(g_wav.clock->now_us());
}

// Sets the header's sizes to the whole samples the file holds.
void sizes_from_length(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kWavHeaderBytes)) return;
  const int64_t samples =
      std::min<int64_t>((st.st_size - static_cast<off_t>(kWavHeaderBytes)) / 2, kWavMaxSamples);
  if (ftruncate(fd, static_cast<off_t>(kWavHeaderBytes + 2 * samples)) != 0) return;
  const auto h = wav_header(samples);
  [[maybe_unused]] const ssize_t w = pwrite(fd, h.data(), h.size(), 0);
}

// The sound and the sizes are two writes: a SIGKILL between them would leave more sound
// than the header counts. A small process of its own (in a session of its own, deaf to
// the terminal's signals) waits on a pipe from the program; when the program ends without
// saying it finished the file, whatever ended it, the kernel closes the pipe and the
// keeper sets the sizes to the sound the file holds. It does nothing but that, in system
// calls that are safe after fork in a program with threads.
int start_size_keeper(int wav_fd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(p[0]);
    close(p[1]);
    return -1;
  }
  if (child == 0) {
    if (fork() != 0) _exit(0);  // the keeper is the grandchild, so nobody need wait for it
    setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2})
      sigaction(sig, &ignore, nullptr);
    const long most = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < most; ++fd)
      if (fd != wav_fd && fd != p[0]) close(fd);
    char said = 0;
    ssize_t n;
    while ((n = read(p[0], &said, 1)) < 0 && errno == EINTR) {
    }
    if (n == 0) sizes_from_length(wav_fd);  // ended without a word
    _exit(0);
  }
  close(p[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return p[1];
}

// The file is finished: the keeper goes without touching it.
void release_size_keeper() {
  if (g_wav.keeper < 0) return;
  const char done = 'd';
  [[maybe_unused]] const ssize_t w = write(g_wav.keeper, &done, 1);
  close(g_wav.keeper);
  g_wav.keeper = -1;
}

}  // namespace

std::unique_ptr<WavSpeaker> WavSpeaker::create(const std::string& path, Clock& clock,
                                               std::string& why_not) {
  if (g_wav.fd >= 0) {
    why_not = "es wird schon eine WAV-Datei geschrieben";
    return nullptr;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why_not = path + ": keine gewöhnliche Datei";
    return nullptr;
  }
  // Opened without blocking and without emptying it, until it is known to be a file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    why_not = path + ": " + error_text(errno);
    return nullptr;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0 ||
      fcntl(fd, F_SETFL, 0) != 0) {
    why_not = path + ": keine gewöhnliche Datei";
    close(fd);
    return nullptr;
  }
  g_wav = OpenWav{};
  g_wav.fd = fd;
  g_wav.clock = &clock;
  write_header();
  g_wav.keeper = start_size_keeper(fd);
  if (!g_hook_installed) {
    add_last_moment_hook(last_moment);
    g_hook_installed = true;
  }
  return std::make_unique<WavSpeaker>(Opened{}, clock);
}

WavSpeaker::~WavSpeaker() { finish(); }

void WavSpeaker::tone(unsigned hz) {
  if (g_wav.fd >= 0) change_at(clock_.logical_now_us(), hz);
}

void WavSpeaker::silence() { tone(0); }

int64_t WavSpeaker::tend_due_us(bool waiting_for_key) const {
  if (waiting_for_key || g_wav.fd < 0 || !g_wav.timeline.started()) return INT64_MAX;
  return g_wav.timeline.written_until_us() + kKeepUpStepUs;
}

void WavSpeaker::tend(int64_t now_us, bool waiting_for_key) {
  if (!waiting_for_key && g_wav.fd >= 0) sound_until(now_us);
}

void WavSpeaker::finish() {
  if (g_wav.fd < 0) return;
  sound_until(clock_.logical_now_us());
  close(g_wav.fd);
  g_wav.fd = -1;
  release_size_keeper();
}

}  // namespace platform
