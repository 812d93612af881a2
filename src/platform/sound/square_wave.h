// The tone of the PC speaker as samples: a square wave of a whole number of Hz, made with
// an integer phase so that its average frequency is exact at any sample rate and every
// tone starts at the beginning of a period. Plain data, usable from a signal handler.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

class SquareWave {
 public:
  static constexpr int16_t kAmplitude = 8000;  // about a quarter of full scale

  explicit SquareWave(unsigned rate) : rate_(rate) {}
  // A new tone starts a new period; 0 Hz, or one the sample rate cannot carry, is silence.
  void start(unsigned hz) {
    hz_ = (hz > 0 && hz < rate_ / 2) ? hz : 0;
    phase_ = 0;
  }
  bool sounding() const { return hz_ != 0; }
  unsigned hz() const { return hz_; }

  // Whole samples in `us` microseconds at this rate, rounded to the nearest.
  static int64_t samples_in(int64_t us, unsigned rate) {
    const int64_t scaled = us * static_cast<int64_t>(rate);
    return scaled >= 0 ? (scaled + 500'000) / 1'000'000 : -((-scaled + 500'000) / 1'000'000);
  }

  int16_t next() {
    if (hz_ == 0) return 0;
    // High for the first half of each period, low for the second.
    const int16_t s = (2 * phase_ < rate_) ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    phase_ += hz_;
    if (phase_ >= rate_) phase_ -= rate_;
    return s;
  }

  // The next n samples at once, the same as n calls of next(): whole half periods are
  // filled as runs, for rendering a long score in one go.
  void fill(int16_t* out, size_t n) {
    if (hz_ == 0) {
      std::memset(out, 0, n * sizeof *out);
      return;
    }
    while (n > 0) {
      const bool high = 2 * phase_ < rate_;
      // The high half ends at the first phase of at least rate / 2, the low one at the wrap.
      const unsigned end = high ? (rate_ + 1) / 2 : rate_;
      const size_t run = std::min<size_t>(n, (end - phase_ + hz_ - 1) / hz_);
      out = fill_run(out, run, high ? kAmplitude : static_cast<int16_t>(-kAmplitude));
      n -= run;
      phase_ += static_cast<unsigned>(run) * hz_;
      if (phase_ >= rate_) phase_ -= rate_;
    }
  }

 private:
  // n copies of v from out on, eight bytes a store: a score of minutes is millions of
  // samples, and a store per sample made rendering one take 11 ms.
  static int16_t* fill_run(int16_t* out, size_t n, int16_t v) {
    const uint64_t four = 0x0001'0001'0001'0001ULL * static_cast<uint16_t>(v);
    for (; n >= 8; n -= 8, out += 8) {
      std::memcpy(out, &four, sizeof four);
      std::memcpy(out + 4, &four, sizeof four);
    }
    for (; n >= 4; n -= 4, out += 4) std::memcpy(out, &four, sizeof four);
    for (; n > 0; --n) *out++ = v;
    return out;
  }

  unsigned rate_;
  unsigned hz_ = 0;
  unsigned phase_ = 0;  // how far into the period, in rate-ths of a period: 0 to rate - 1
};

}  // namespace platform
