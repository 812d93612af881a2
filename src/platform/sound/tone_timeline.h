// Tone changes stamped with the program's time, placed on a sound device's sample clock.
// A change asked for at program time t sounds at sample s0 + (t - t0) x rate: one constant
// latency for all of them, so every tone and gap keeps its exact length whatever the
// device's buffer size. Not thread-safe: the device's callback and the program share it
// under one lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/sound/square_wave.h"

namespace platform {

class ToneTimeline {
 public:
  enum class Anchoring {
    fixed,     // set once by anchor(): for a device that waits for the program
    adaptive,  // set by the first change, then kept; moved only when the device's clock
               // outruns the program's, or lags it by more than drift_tolerance()
  };
  ToneTimeline(unsigned rate, int64_t latency_samples, Anchoring anchoring);

  // Fixed anchoring: program time t_us sounds at `sample`.
  void anchor(int64_t t_us, int64_t sample);

  // A change to hz (0 = silence) asked for at program time t_us. device_now: the sample
  // the device is rendering at this moment, for adaptive anchoring.
  void post(int64_t t_us, unsigned hz, int64_t device_now);

  // The device's next n samples.
  void render(int16_t* out, size_t n);

  int64_t rendered() const { return rendered_; }
  // Up to this sample the sound is known: the position of the latest change.
  int64_t known_until() const { return known_until_; }
  int64_t latency() const { return latency_; }
  // Nothing pending and nothing sounding: the device may stop.
  bool at_rest() const { return idle(); }
  // How often the anchor was moved after the first.
  int reanchors() const { return reanchors_; }

  // Allowed growth of the latency (a device slower than the program's clock) before a
  // silent moment with nothing pending brings it back: three latencies, at least 15 ms.
  // The device's position is estimated from its fills, and a sound server that holds a
  // varying amount ahead of what it plays makes that estimate swing by several hundred
  // milliseconds; a real clock's drift is far smaller and builds up slowly.
  int64_t drift_tolerance() const;

 private:
  struct Change {
    int64_t at;
    unsigned hz;
  };
  int64_t position(int64_t t_us) const;
  void set_anchor(int64_t t_us, int64_t sample);
  bool idle() const { return count_ == 0 && !wave_.sounding(); }

  unsigned rate_;
  int64_t latency_;
  Anchoring anchoring_;
  bool anchored_ = false;
  int64_t t0_us_ = 0;
  int64_t s0_ = 0;
  int64_t rendered_ = 0;
  int64_t known_until_ = 0;
  int reanchors_ = 0;
  SquareWave wave_;
  // Changes not yet rendered, in order: a ring, so the device's callback never allocates.
  std::array<Change, 1024> pending_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace platform
