/*
 * Turns a time-ordered list of speaker changes into a mono 16-bit WAV file in one forward pass.
 * The total length is worked out first, because the header with its sizes goes to the sink before
 * any sample. For each change the samples up to its time are then taken at the old pitch before
 * the wave switches, and they reach the sink through one fixed buffer.
 */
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
  // The clamp keeps both sizes within 32 bits: at the limit of 2147483629 samples the data is
  // 4294967258 bytes, and the size at offset 4, which is 36 more, is 4294967294.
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
  // Counted from the origin on every call, so rounding errors do not add up: 10 ms after the first
  // change is sample 480, and with 100 already taken 380 are due.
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

bool render_wav(std::span<const ToneChange> changes, int64_t end_us, const ByteSink& out) {
  static_assert(std::endian::native == std::endian::little, "samples are stored as they are");
  int64_t total = 0;
  if (!changes.empty()) {
    WavTimeline probe;
    // The 0 Hz change only fixes the origin; as the probe has taken nothing, due() then gives the
    // full sample count.
    probe.change(changes.front().t_us, 0);
    total = probe.due(end_us);
  }
  if (!out(wav_header(total))) return false;

  std::array<int16_t, size_t{32} * 1024> buffer;
  size_t used = 0;
  auto flush = [&] {
    const bool ok = out({reinterpret_cast<const uint8_t*>(buffer.data()), 2 * used});
    used = 0;
    return ok;
  };
  WavTimeline timeline;
  auto sound_until = [&](int64_t t_us) {
    for (int64_t n = timeline.due(t_us); n > 0;) {
      const size_t take = std::min<size_t>(static_cast<size_t>(n), buffer.size() - used);
      timeline.take(buffer.data() + used, take);
      used += take;
      n -= static_cast<int64_t>(take);
      if (used == buffer.size() && !flush()) return false;
    }
    return true;
  };
  for (const ToneChange& c : changes) {
    if (!sound_until(c.t_us)) return false;
    timeline.change(c.t_us, c.hz);
  }
  return sound_until(end_us) && (used == 0 || flush());
}

std::vector<uint8_t> render_wav(std::span<const ToneChange> changes, int64_t end_us) {
  std::vector<uint8_t> file;
  render_wav(changes, end_us, [&](std::span<const uint8_t> piece) {
    file.insert(file.end(), piece.begin(), piece.end());
    return true;
  });
  return file;
}

}  // namespace platform
