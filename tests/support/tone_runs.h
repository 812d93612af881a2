// Reading back what a speaker backend wrote: samples from WAV or raw files, and the tones
// in them as runs of non-zero samples. Header-only, so that bench/ can use it too.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tone_runs {

struct Wav {
  uint32_t riff_size = 0, fmt_size = 0, rate = 0, byte_rate = 0, data_size = 0;
  uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
  size_t file_size = 0;
  std::vector<int16_t> samples;
};

inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline uint32_t le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline std::vector<int16_t> samples_of(const uint8_t* p, size_t bytes) {
  std::vector<int16_t> s(bytes / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(le(p + 2 * i, 2));
  return s;
}

// A canonical 44-byte PCM header followed by the data; nullopt if the tags are wrong.
inline std::optional<Wav> read_wav(const std::string& path) {
  const auto b = file_bytes(path);
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 || std::memcmp(b.data() + 36, "data", 4) != 0)
    return std::nullopt;
  Wav w;
  w.file_size = b.size();
  w.riff_size = le(&b[4], 4);
  w.fmt_size = le(&b[16], 4);
  w.format = static_cast<uint16_t>(le(&b[20], 2));
  w.channels = static_cast<uint16_t>(le(&b[22], 2));
  w.rate = le(&b[24], 4);
  w.byte_rate = le(&b[28], 4);
  w.block_align = static_cast<uint16_t>(le(&b[32], 2));
  w.bits = static_cast<uint16_t>(le(&b[34], 2));
  w.data_size = le(&b[40], 4);
  w.samples = samples_of(b.data() + 44, b.size() - 44);
  return w;
}

inline std::vector<int16_t> read_raw(const std::string& path) {
  const auto b = file_bytes(path);
  return samples_of(b.data(), b.size());
}

// One tone: samples [start, end) are all non-zero; a square wave never touches 0.
struct Run {
  int64_t start = 0, end = 0;
  int periods = 0;             // starts of a high half-period (the first sample counts)
  std::vector<int64_t> edges;  // every change of sign, the start included
};

inline std::vector<Run> runs(const std::vector<int16_t>& s) {
  std::vector<Run> out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    Run r;
    r.start = static_cast<int64_t>(i);
    for (; i < s.size() && s[i] != 0; ++i) {
      const bool first = static_cast<int64_t>(i) == r.start;
      if (first || (s[i] > 0) != (s[i - 1] > 0)) r.edges.push_back(static_cast<int64_t>(i));
      if (s[i] > 0 && (first || s[i - 1] < 0)) ++r.periods;
    }
    r.end = static_cast<int64_t>(i);
    out.push_back(r);
  }
  return out;
}

// The frequency that fits the run's sign changes best (least squares over half-periods).
inline double fitted_hz(const Run& r, unsigned rate) {
  const size_t k = r.edges.size();
  if (k < 3) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < k; ++i) {
    const double x = static_cast<double>(i), y = static_cast<double>(r.edges[i]);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double half_period = (k * sxy - sx * sy) / (k * sxx - sx * sx);  // samples
  return rate / (2 * half_period);
}

}  // namespace tone_runs
