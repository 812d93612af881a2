#include "platform/sound/wav_speaker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/console/terminal_signals.h"
#include "platform/sound/square_wave.h"

namespace platform {
namespace {

constexpr off_t kHeaderBytes = 44;
constexpr int64_t kMaxSamples = (0xFFFF'FFFFLL - 36) / 2;  // what the 32-bit sizes can count

// The file being written. Plain data kept outside the object, so that the last-moment
// hook (run from a signal handler too) can write the sound up to the end and the sizes.
// The header's sizes are brought up to date after every write, so the file is a
// complete WAV file at any moment, even if the program is killed without warning.
struct OpenWav {
  int fd = -1;
  Clock* clock = nullptr;
  bool started = false;  // the file's first sample is the first change of the speaker
  int64_t origin_us = 0;
  int64_t written = 0;  // samples in the file
  SquareWave wave{WavSpeaker::kRate};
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

void write_sizes() {
  uint8_t b[4];
  const auto data_bytes = static_cast<uint32_t>(g_wav.written * 2);
  put_le(b, 36 + data_bytes, 4);
  write_at(b, 4, 4);
  put_le(b, data_bytes, 4);
  write_at(b, 4, 40);
}

void write_header() {
  uint8_t h[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                             'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put_le(h + 16, 16, 4);  // size of the format chunk
  put_le(h + 20, 1, 2);   // PCM
  put_le(h + 22, 1, 2);   // mono
  put_le(h + 24, WavSpeaker::kRate, 4);
  put_le(h + 28, WavSpeaker::kRate * 2, 4);  // bytes per second
  put_le(h + 32, 2, 2);                      // bytes per sample frame
  put_le(h + 34, 16, 2);                     // bits per sample
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  write_at(h, sizeof h, 0);
  write_sizes();
}

// Writes the sound as it stands up to the program time t_us.
void sound_until(int64_t t_us) {
  if (!g_wav.started) return;
  const int64_t end =
      std::min(SquareWave::samples_in(t_us - g_wav.origin_us, WavSpeaker::kRate), kMaxSamples);
  if (end <= g_wav.written) return;
  while (g_wav.written < end) {
    const int64_t n = std::min<int64_t>(end - g_wav.written, g_chunk.size() / 2);
    for (int64_t i = 0; i < n; ++i)
      put_le(&g_chunk[2 * i], static_cast<uint16_t>(g_wav.wave.next()), 2);
    write_at(g_chunk.data(), static_cast<size_t>(2 * n), kHeaderBytes + 2 * g_wav.written);
    g_wav.written += n;
  }
  write_sizes();
}

void change_at(int64_t t_us, unsigned hz) {
  if (!g_wav.started) {
    g_wav.started = true;
    g_wav.origin_us = t_us;
  }
  sound_until(t_us);
  g_wav.wave.start(hz);
}

// However the program ends: the sound up to this moment, and the sizes. Only pwrite and
// arithmetic, so it may run from a signal handler.
void last_moment() {
  g_hook_installed = false;  // the hooks run once
  if (g_wav.fd < 0) return;
  sound_until(g_wav.clock->now_us());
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
    why_not = path + ": " + std::strerror(errno);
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
  if (waiting_for_key || g_wav.fd < 0 || !g_wav.started) return INT64_MAX;
  return g_wav.origin_us + g_wav.written * 1'000'000 / kRate + kKeepUpStepUs;
}

void WavSpeaker::tend(int64_t now_us, bool waiting_for_key) {
  if (!waiting_for_key && g_wav.fd >= 0) sound_until(now_us);
}

void WavSpeaker::finish() {
  if (g_wav.fd < 0) return;
  sound_until(clock_.logical_now_us());
  close(g_wav.fd);
  g_wav.fd = -1;
}

}  // namespace platform
