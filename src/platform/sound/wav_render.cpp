#include "platform/sound/wav_render.h"

#include <algorithm>
#include <bit>

namespace platform {
namespace {

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> wav_header(int64_t samples) {
  std::array<uint8_t, kWavHeaderBytes> h = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                                            'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  const auto data_bytes = static_cast<uint32_t>(std::min(samples, kWavMaxSamples) * 2);
  put_le(&h[4], 36 + data_bytes, 4);
  put_le(&h[16], 16, 4);  // size of the format chunk
  put_le(&h[20], 1, 2);   // PCM
  put_le(&h[22], 1, 2);   // mono
  put_le(&h[24], kWavRate, 4);
  put_le(&h[28], kWavRate * 2, 4);  // bytes per second
  put_le(&h[32], 2, 2);             // bytes per sample frame
  put_le(&h[34], 16, 2);            // bits per sample
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  put_le(&h[40], data_bytes, 4);
  return h;
}

int64_t WavTimeline::due(int64_t t_us) const {
  if (!started_) return 0;
  const int64_t end = std::min(SquareWave::samples_in(t_us - origin_us_, kWavRate), kWavMaxSamples);
  return std::max<int64_t>(0, end - written_);
}

void WavTimeline::change(int64_t t_us, unsigned hz) {
  if (!started_) {
    started_ = true;
    origin_us_ = t_us;
  }
  wave_.start(hz);
}

std::vector<uint8_t> render_wav(std::span<const ToneChange> changes, int64_t end_us) {
  static_assert(std::endian::native == std::endian::little, "samples are stored as they are");
  WavTimeline timeline;
  std::vector<uint8_t> file(kWavHeaderBytes);
  if (!changes.empty()) {
    WavTimeline probe;
    probe.change(changes.front().t_us, 0);
    file.resize(kWavHeaderBytes + 2 * static_cast<size_t>(probe.due(end_us)));
  }
  auto* out = reinterpret_cast<int16_t*>(file.data() + kWavHeaderBytes);
  auto sound_until = [&](int64_t t_us) {
    const auto n = static_cast<size_t>(timeline.due(t_us));
    timeline.take(out, n);
    out += n;
  };
  for (const ToneChange& c : changes) {
    sound_until(c.t_us);
    timeline.change(c.t_us, c.hz);
  }
  sound_until(end_us);
  file.resize(kWavHeaderBytes + 2 * static_cast<size_t>(timeline.written()));
  const auto header = wav_header(timeline.written());
  std::copy(header.begin(), header.end(), file.begin());
  return file;
}

}  // namespace platform
