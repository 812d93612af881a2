#include "platform/sound/audio_speaker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sound/tone_timeline.h"

namespace platform {
namespace {

constexpr unsigned kRate = 48000;
// 128 ms per fill. The sound server's buffer follows it, and with it how often the
// server and this program wake up: at 2048 samples the two used 3-5 % of a core while a
// melody played, at 6144 about 1 %. The price is latency: a change is placed 1.5 fills
// (192 ms) after the sample the device renders when it is asked for, so a refusal beep
// follows its key by about a fifth of a second.
constexpr unsigned kBufferSamples = 6144;
constexpr int64_t kMinLatencyUs = 30'000;
// A sound server that is asked for a long buffer runs its sink with a long latency too, and
// the first part of a stream that joins it may be lost: the first tone is placed as far
// into its stream as a short buffer's latency was (1.5 x 128 ms).
constexpr int64_t kStreamStartUs = 200'000;
constexpr int64_t kRestCheckUs = 20'000;

int64_t host_now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

class AudioSpeaker final : public Speaker {
 public:
  AudioSpeaker(std::unique_ptr<AudioOutput> output, Clock& clock, AudioPace pace)
      : output_(std::move(output)), clock_(clock), pace_(pace) {}
  ~AudioSpeaker() override { finish(); }
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  bool open(std::string& why_not);
  void tone(unsigned hz) override { change(hz); }
  void silence() override { change(0); }
  void expect(int64_t at_us, unsigned hz) override;
  void drop_expected() override;
  bool plays_as_announced(int64_t at_us, unsigned hz) override {
    if (!output_ || !device_open_ || !format_.rewrites) return false;
    std::lock_guard lock(mutex_);
    return timeline_->stands(at_us, hz);
  }
  void finish() override;
  int64_t tend_due_us(bool waiting_for_key) const override;
  void tend(int64_t now_us, bool waiting_for_key) override;

 private:
  static void callback(void* self, int16_t* out, size_t n) {
    static_cast<AudioSpeaker*>(self)->fill(out, n);
  }
  void fill(int16_t* out, size_t n);
  void change(unsigned hz);
  void post(int64_t t_us, unsigned hz);
  int64_t device_now(int64_t playing) const;
  bool played_out(int64_t playing) const;
  bool open_device(bool wait_until_ready, std::string& why_not);
  void close_device();
  // The device stopped taking samples (a sound server that hung or was stopped): none
  // came for longer than a server may take to answer.
  bool stalled() const;
  // A device that sets its own pace is open only while something sounds: an open stream
  // costs the program and the sound server a wake-up every buffer, even when silent.
  bool closes_at_rest() const { return pace_ == AudioPace::device; }

  std::unique_ptr<AudioOutput> output_;  // null once finished
  Clock& clock_;
  AudioPace pace_;
  bool device_open_ = false;
  int64_t opened_us_ = 0;         // host time of the latest open
  AudioOutput::Format format_{};  // what the first open found, for the later ones
  unsigned rate_ = kRate;
  std::unique_ptr<ToneTimeline> timeline_;
  std::mutex mutex_;
  std::condition_variable progress_;
  int64_t last_fill_us_ = 0;  // host time of the latest fill, for device_now()
  size_t last_fill_samples_ = 0;
  int64_t held_ = 0;  // what the output holds after a fill
  bool finishing_ = false;
};

// The first open waits (within its bound) for the device to answer: that is how the
// search knows that it works. Later ones, for a tone the program asks for, never wait.
bool AudioSpeaker::open(std::string& why_not) {
  if (!open_device(true, why_not)) return false;
  if (closes_at_rest()) close_device();  // it was there; it opens again for the first tone
  return true;
}

bool AudioSpeaker::open_device(bool wait_until_ready, std::string& why_not) {
  SignalsStayOnThisThread signals;
  AudioOutput::Format have;
  if (!output_->open(kRate, kBufferSamples, callback, this, have, wait_until_ready, why_not))
    return false;
  if (wait_until_ready)
    format_ = have;
  else
    have = format_;  // the server sets up the same stream as the first time
  device_open_ = true;
  opened_us_ = host_now_us();
  {
    std::lock_guard lock(mutex_);
    rate_ = have.rate;
    held_ = have.held;
    last_fill_us_ = 0;
    last_fill_samples_ = 0;
    // Changes reach the fill in time if they are asked for more than one fill ahead of
    // the sample being played: the half fill more absorbs the jitter of the fills' timing.
    // An output that writes ahead is given its changes well ahead while a melody plays;
    // the latency only has to cover a new stream's start in the server.
    const int64_t min_latency = SquareWave::samples_in(kMinLatencyUs, rate_);
    const int64_t latency = have.rewrites ? SquareWave::samples_in(kStreamStartUs, rate_)
                                          : std::max<int64_t>(3 * have.samples / 2, min_latency);
    if (pace_ == AudioPace::program) {
      timeline_ = std::make_unique<ToneTimeline>(rate_, latency, ToneTimeline::Anchoring::fixed);
      timeline_->anchor(clock_.logical_now_us(), latency);
    } else {
      timeline_ = std::make_unique<ToneTimeline>(
          rate_, latency, ToneTimeline::Anchoring::adaptive,
          have.rewrites ? ToneTimeline::Ahead::rewrite : ToneTimeline::Ahead::no);
    }
  }
  output_->start();  // the output's thread takes mutex_ in fill(): not held here
  return true;
}

void AudioSpeaker::close_device() {
  output_->close();
  device_open_ = false;
}

// While the program waits for a key after the last tone, the device closes once it has
// played everything that was asked for.
int64_t AudioSpeaker::tend_due_us(bool waiting_for_key) const {
  if (!waiting_for_key || !closes_at_rest() || !device_open_) return INT64_MAX;
  return clock_.now_us() + kRestCheckUs;
}

bool AudioSpeaker::stalled() const {
  const int64_t since = host_now_us() - (last_fill_us_ != 0 ? last_fill_us_ : opened_us_);
  return since > int64_t{answer_bound_ms()} * 1000;
}

void AudioSpeaker::tend(int64_t /*now_us*/, bool waiting_for_key) {
  if (!waiting_for_key || !closes_at_rest() || !device_open_) return;
  bool at_rest = false;
  const int64_t playing = output_->playing();
  {
    std::lock_guard lock(mutex_);
    // The device and the sound server still hold what the fills gave them: the silence
    // after the last change must have pushed the last tone out of their buffers. A
    // device that stalled will not play what it holds: the next tone opens it anew.
    at_rest = stalled() || (timeline_->at_rest() && played_out(playing));
  }
  if (at_rest) close_device();
}

void AudioSpeaker::fill(int16_t* out, size_t n) {
  std::unique_lock lock(mutex_);
  if (pace_ == AudioPace::program)
    progress_.wait(lock, [&] {
      return finishing_ ||
             timeline_->known_until() >= timeline_->rendered() + static_cast<int64_t>(n);
    });
  last_fill_us_ = host_now_us();
  last_fill_samples_ = n;
  timeline_->render(out, n);
  progress_.notify_all();
}

// The sample the device is rendering now: where the output says it plays; else its latest
// fill's end, plus the time since (an output that writes ahead holds its whole buffer).
int64_t AudioSpeaker::device_now(int64_t playing) const {
  if (playing >= 0) return std::min(playing, timeline_->rendered());
  if (format_.rewrites) return std::max<int64_t>(0, timeline_->rendered() - held_);
  if (last_fill_us_ == 0) return timeline_->rendered();
  const int64_t since = SquareWave::samples_in(host_now_us() - last_fill_us_, rate_);
  return timeline_->rendered() +
         std::clamp<int64_t>(since, 0, static_cast<int64_t>(last_fill_samples_));
}

void AudioSpeaker::change(unsigned hz) {
  if (!output_) return;
  const int64_t t = clock_.logical_now_us();
  if (!device_open_) {
    std::string why_not;
    if (hz == 0 || !open_device(false, why_not)) return;  // silence needs no device
  }
  post(t, hz);
}

// A change that is in place already (announced, or silence on silence) needs nothing of the
// output: no look at where it plays, no wake-up of its thread.
void AudioSpeaker::post(int64_t t_us, unsigned hz) {
  {
    std::lock_guard lock(mutex_);
    if (timeline_->post_in_place(t_us, hz)) {
      progress_.notify_all();
      return;
    }
  }
  output_->change([&](int64_t playing) {
    std::lock_guard lock(mutex_);
    const int64_t from = timeline_->post(t_us, hz, device_now(playing));
    progress_.notify_all();
    return from;
  });
}

// The first announced tone opens the device, as the tone itself would.
void AudioSpeaker::expect(int64_t at_us, unsigned hz) {
  if (!output_ || !format_.rewrites) return;
  const int64_t now = clock_.logical_now_us();
  if (!device_open_) {
    std::string why_not;
    if (hz == 0 || !open_device(false, why_not)) return;
  }
  {
    std::lock_guard lock(mutex_);
    if (timeline_->expect_in_place(at_us, hz)) return;
  }
  output_->change([&](int64_t playing) {
    std::lock_guard lock(mutex_);
    return timeline_->expect(now, at_us, hz, device_now(playing));
  });
}

void AudioSpeaker::drop_expected() {
  if (!output_ || !device_open_) return;
  const int64_t t = clock_.logical_now_us();
  output_->change([&](int64_t playing) {
    std::lock_guard lock(mutex_);
    return timeline_->drop_expected(t, device_now(playing));
  });
}

// Everything asked for has sounded: the last change (a silence) is playing.
bool AudioSpeaker::played_out(int64_t playing) const {
  if (playing >= 0) return playing >= timeline_->known_until() + timeline_->latency();
  return timeline_->rendered() >= timeline_->known_until() + held_ + timeline_->latency();
}

void AudioSpeaker::finish() {
  if (!output_) return;
  if (device_open_) {
    post(clock_.logical_now_us(), 0);
    // Let the device play what was asked for; give up when it stops taking samples.
    if (format_.rewrites) {
      // What it holds beyond the silence is silence: wait only for the last tone to end.
      const int64_t give_up = host_now_us() + int64_t{kAnswerBoundMs} * 1000;
      while (host_now_us() < give_up) {
        const int64_t playing = output_->playing();
        {
          std::lock_guard lock(mutex_);
          if (playing < 0 || playing >= timeline_->known_until() || stalled()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else {
      std::unique_lock lock(mutex_);
      finishing_ = true;
      progress_.notify_all();
      const int64_t end = timeline_->known_until();
      while (timeline_->rendered() < end && !stalled()) {
        const int64_t before = timeline_->rendered();
        if (!progress_.wait_for(lock, std::chrono::milliseconds(250),
                                [&] { return timeline_->rendered() != before; }))
          break;
      }
    }
  }
  if (device_open_) close_device();
  output_.reset();
}

}  // namespace

std::unique_ptr<Speaker> open_audio_speaker(std::unique_ptr<AudioOutput> output, Clock& clock,
                                            AudioPace pace, std::string& why_not) {
  if (!output) return nullptr;
  auto speaker = std::make_unique<AudioSpeaker>(std::move(output), clock, pace);
  if (!speaker->open(why_not)) return nullptr;
  return speaker;
}

}  // namespace platform
