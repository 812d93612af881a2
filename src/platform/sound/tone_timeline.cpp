#include "platform/sound/tone_timeline.h"

#include <algorithm>

namespace platform {

ToneTimeline::ToneTimeline(unsigned rate, int64_t latency_samples, Anchoring anchoring, Ahead ahead)
    : rate_(rate), latency_(latency_samples), anchoring_(anchoring), ahead_(ahead), wave_(rate) {}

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

void ToneTimeline::confirm_before(int64_t at) {
  while (!expected_.empty() && expected_.front().at < at) {
    known_until_ = expected_.front().at;
    last_hz_ = expected_.front().hz;
    expected_.pop_front();
  }
}

bool ToneTimeline::post_in_place(int64_t t_us, unsigned hz) {
  if (!anchored_ || ahead_ == Ahead::no) return false;
  const int64_t at = position(t_us);
  confirm_before(at);
  const bool announced = !expected_.empty();
  // Silence asked for where it is silent already changes nothing that sounds, and the
  // changes announced after it stand: a melody that begins with a pause asks for its
  // silence before any tone has opened the device, so that one was never announced.
  if (hz == 0 && last_hz_ == 0 && at >= known_until_ && (!announced || at < expected_.front().at)) {
    known_until_ = at;
    return true;
  }
  if (announced && expected_.front().at == at && expected_.front().hz == hz) {
    expected_.pop_front();  // as announced: it is in place already
    known_until_ = at;
    last_hz_ = hz;
    return true;
  }
  return false;
}

int64_t ToneTimeline::post(int64_t t_us, unsigned hz, int64_t device_now) {
  if (post_in_place(t_us, hz)) return -1;
  const int64_t on_time = device_now + latency_;
  if (!anchored_) {
    set_anchor(t_us, on_time);
    if (post_in_place(t_us, hz)) return -1;
  }
  int64_t at = position(t_us);
  if (!expected_.empty()) {
    // The program went another way: nothing announced after this change is to sound.
    expected_.clear();
    drop_after(at);
  }
  if (anchoring_ == Anchoring::adaptive) {
    // The device got here first (its clock runs ahead of the program's): move the anchor
    // so that this change and the ones after it keep their distances.
    const int64_t settled = ahead_ == Ahead::rewrite ? device_now : rendered_;
    const bool late = at < settled;
    // The device fell behind (its clock runs slow): catch up in a silence, where it is
    // not heard, before the latency grows noticeably.
    const bool lagging = idle() && at - on_time > drift_tolerance();
    if (late || lagging) {
      set_anchor(t_us, on_time);
      at = on_time;
      ++reanchors_;
    }
  }
  drop_after(at);  // a change replaces whatever was to follow it
  known_until_ = at;
  last_hz_ = hz;
  return place(at, hz);
}

bool ToneTimeline::expect_in_place(int64_t t_us, unsigned hz) {
  if (ahead_ == Ahead::no) return true;
  if (!anchored_) return false;
  const int64_t at = position(t_us);
  // Announced again as the program goes on, or already asked for.
  const int64_t last = expected_.empty() ? known_until_ : expected_.back().at;
  if (at <= last || expected_.size() == kMaxExpected) return true;
  if (at < rendered_) return false;  // to be written again from there
  expected_.push_back({at, hz});
  place(at, hz);
  return true;
}

bool ToneTimeline::stands(int64_t t_us, unsigned hz) const {
  if (!anchored_) return false;
  const int64_t at = position(t_us);
  for (const Change& e : expected_) {
    if (e.at > at) break;
    if (e.at == at && e.hz == hz) return true;
  }
  return false;
}

int64_t ToneTimeline::expect(int64_t now_us, int64_t t_us, unsigned hz, int64_t device_now) {
  if (expect_in_place(t_us, hz)) return -1;
  if (!anchored_) {
    set_anchor(now_us, device_now + latency_);
    if (expect_in_place(t_us, hz)) return -1;
  }
  const int64_t at = position(t_us);
  expected_.push_back({at, hz});
  return place(at, hz);
}

int64_t ToneTimeline::drop_expected(int64_t t_us, int64_t device_now) {
  confirm_before(position(t_us) + 1);  // up to this moment the program went as announced
  if (expected_.empty()) return -1;
  expected_.clear();
  // The sound as last asked for goes on from here; what was announced after it is gone.
  const int64_t at = std::max(position(t_us), device_now);
  drop_after(at);
  known_until_ = std::max(known_until_, at);
  return place(at, last_hz_);
}

void ToneTimeline::drop_after(int64_t at) {
  while (count_ > 0 && pending_[(head_ + count_ - 1) % pending_.size()].at > at) --count_;
}

int64_t ToneTimeline::place(int64_t at, unsigned hz) {
  if (count_ == pending_.size()) {
    pending_[(head_ + count_ - 1) % pending_.size()].hz = hz;  // full: the latest wins
  } else {
    pending_[(head_ + count_) % pending_.size()] = {at, hz};
    ++count_;
  }
  if (ahead_ == Ahead::no || at >= rendered_) return -1;
  // Rendered past it: the change starts its tone at `at`, so rendering again from there
  // needs nothing of what came before.
  rendered_ = at;
  return at;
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
