#include "platform/sound/tone_timeline.h"

#include <algorithm>

namespace platform {

ToneTimeline::ToneTimeline(unsigned rate, int64_t latency_samples, Anchoring anchoring)
    : rate_(rate), latency_(latency_samples), anchoring_(anchoring), wave_(rate) {}

void ToneTimeline::anchor(int64_t t_us, int64_t sample) {
  set_anchor(t_us, sample);
  known_until_ = std::max(known_until_, sample);
}

void ToneTimeline::set_anchor(int64_t t_us, int64_t sample) {
  t0_us_ = t_us;
  s0_ = sample;
  anchored_ = true;
}

int64_t ToneTimeline::drift_tolerance() const {
  return std::max(3 * latency_, SquareWave::samples_in(15'000, rate_));
}

int64_t ToneTimeline::position(int64_t t_us) const {
  return s0_ + SquareWave::samples_in(t_us - t0_us_, rate_);
}

void ToneTimeline::post(int64_t t_us, unsigned hz, int64_t device_now) {
  const int64_t on_time = device_now + latency_;
  if (!anchored_) set_anchor(t_us, on_time);
  int64_t at = position(t_us);
  if (anchoring_ == Anchoring::adaptive) {
    // The device got here first (its clock runs ahead of the program's): move the anchor
    // so that this change and the ones after it keep their distances.
    const bool late = at < rendered_;
    // The device fell behind (its clock runs slow): catch up in a silence, where it is
    // not heard, before the latency grows noticeably.
    const bool lagging = idle() && at - on_time > drift_tolerance();
    if (late || lagging) {
      set_anchor(t_us, on_time);
      at = on_time;
      ++reanchors_;
    }
  }
  if (count_ == pending_.size()) {
    pending_[(head_ + count_ - 1) % pending_.size()].hz = hz;  // full: the latest wins
  } else {
    pending_[(head_ + count_) % pending_.size()] = {at, hz};
    ++count_;
  }
  known_until_ = at;
}

void ToneTimeline::render(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    while (count_ > 0 && pending_[head_].at <= rendered_) {
      wave_.start(pending_[head_].hz);
      head_ = (head_ + 1) % pending_.size();
      --count_;
    }
    out[i] = wave_.next();
    ++rendered_;
  }
}

}  // namespace platform
