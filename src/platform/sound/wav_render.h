// The sound of the wav: output as samples: 48 kHz, mono, 16 bit, the speaker's square
// wave, and the program's time placed on the sample clock from the first change of the
// speaker on. The WAV speaker streams it to its file; a converter renders a whole score
// with it, so both give the same samples. Plain data, usable from a signal handler.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/sound/square_wave.h"

namespace platform {

inline constexpr unsigned kWavRate = 48000;
inline constexpr size_t kWavHeaderBytes = 44;
inline constexpr int64_t kWavMaxSamples = (0xFFFF'FFFFLL - 36) / 2;  // what 32-bit sizes count

// The header of a PCM file of `samples` samples in this format.
std::array<uint8_t, kWavHeaderBytes> wav_header(int64_t samples);

class WavTimeline {
 public:
  bool started() const { return started_; }
  int64_t written() const { return written_; }
  // The program time up to which the samples have been taken.
  int64_t written_until_us() const {
    return origin_us_ + written_ * 1'000'000 / static_cast<int64_t>(kWavRate);
  }
  // Samples due up to program time t_us and not yet taken (none before the first change).
  int64_t due(int64_t t_us) const;
  int16_t take() {
    ++written_;
    return wave_.next();
  }
  // The next n samples into out, as n calls of take() give them.
  void take(int16_t* out, size_t n) {
    written_ += static_cast<int64_t>(n);
    wave_.fill(out, n);
  }
  // The speaker changes to hz (0: silence) at t_us; take the samples due before that.
  void change(int64_t t_us, unsigned hz);

 private:
  bool started_ = false;  // the first sample is the first change of the speaker
  int64_t origin_us_ = 0;
  int64_t written_ = 0;
  SquareWave wave_{kWavRate};
};

// One change of the speaker: hz at program time t_us (0 Hz is silence).
struct ToneChange {
  int64_t t_us;
  unsigned hz;
};

// Takes the next piece of a file; false when it cannot (the writing stops).
using ByteSink = std::function<bool(std::span<const uint8_t>)>;

// The WAV file of a score whose changes are in time order, up to end_us, handed to `out`
// in pieces of at most 64 kB, header first: a score of minutes is megabytes, and a small
// buffer that stays in the cache is much faster to fill than the whole file. False when
// `out` refused a piece.
bool render_wav(std::span<const ToneChange> changes, int64_t end_us, const ByteSink& out);

// The whole file at once.
std::vector<uint8_t> render_wav(std::span<const ToneChange> changes, int64_t end_us);

}  // namespace platform
