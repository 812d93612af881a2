// Tone changes stamped with the program's time, placed on a sound device's sample clock.
// A change asked for at program time t sounds at sample s0 + (t - t0) x rate: one constant
// latency for all of them, so every tone and gap keeps its exact length whatever the
// device's buffer size. An output that can take back what it wrote (a sound server that
// holds a second or more ahead) renders ahead of the device: the latest state goes on until
// the next change, and a change inside what was rendered has it rendered again from there.
// Not thread-safe: the device's callback and the program share it under one lock.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/sound/square_wave.h"

namespace platform {

class ToneTimeline {
 public:
  enum class Anchoring {
    fixed,     // set once by anchor(): for a device that waits for the program
    adaptive,  // set by the first change, then kept; moved only when the device's clock
               // outruns the program's, or lags it by more than drift_tolerance()
  };
  enum class Ahead {
    no,       // the device takes only what it plays next: a change must come before its fill
    rewrite,  // the device holds more ahead and takes back what follows a change
  };
  ToneTimeline(unsigned rate, int64_t latency_samples, Anchoring anchoring,
               Ahead ahead = Ahead::no);

  // Fixed anchoring: program time t_us sounds at `sample`.
  void anchor(int64_t t_us, int64_t sample);

  // A change to hz (0 = silence) asked for at program time t_us. device_now: the sample
  // the device is rendering at this moment, for adaptive anchoring. With Ahead::rewrite, a
  // change that falls inside what was rendered sets the rendering back to it: the sample
  // from which the device must be given everything again; -1 when nothing was rendered
  // past the change.
  int64_t post(int64_t t_us, unsigned hz, int64_t device_now);
  // The same, where it needs neither the device's position nor anything written again
  // (as announced, or silence where it is silent): true with it done; false, with
  // nothing changed, where post() must be asked.
  bool post_in_place(int64_t t_us, unsigned hz);

  // Ahead::rewrite only: a change the program announces for t_us, to be written ahead; it
  // sounds as announced if the program asks for it then (post() with the same time and
  // hz) or asks for nothing until after it, and a post() that differs drops it and
  // everything announced after it. Announcing
  // the same changes again as the program goes on is harmless. now_us: the program's time
  // at the call. Returns as post().
  int64_t expect(int64_t now_us, int64_t t_us, unsigned hz, int64_t device_now);
  // The same, where it needs neither the device's position nor anything written again
  // (anchored, and not inside what was rendered): true with it done; false, with nothing
  // changed, where expect() must be asked.
  bool expect_in_place(int64_t t_us, unsigned hz);
  // The change announced for t_us stands: it sounds unless the program goes another way.
  bool stands(int64_t t_us, unsigned hz) const;
  // The program stops at t_us: what it announced goes, and the sound it asked for last
  // goes on. Returns as post().
  int64_t drop_expected(int64_t t_us, int64_t device_now);

  // The device's next n samples.
  void render(int16_t* out, size_t n);

  int64_t rendered() const { return rendered_; }
  // Up to this sample the sound is known: the position of the latest change.
  int64_t known_until() const { return known_until_; }
  int64_t latency() const { return latency_; }
  // Nothing pending, announced or sounding: the device may stop.
  bool at_rest() const { return idle() && expected_.empty(); }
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
  static constexpr size_t kMaxExpected = 512;
  int64_t position(int64_t t_us) const;
  // The announced changes before sample `at` sounded as announced: the program went past
  // them without asking for anything else.
  void confirm_before(int64_t at);
  void drop_after(int64_t at);
  int64_t place(int64_t at, unsigned hz);
  void set_anchor(int64_t t_us, int64_t sample);
  bool idle() const { return count_ == 0 && !wave_.sounding(); }

  unsigned rate_;
  int64_t latency_;
  Anchoring anchoring_;
  Ahead ahead_;
  bool anchored_ = false;
  int64_t t0_us_ = 0;
  int64_t s0_ = 0;
  int64_t rendered_ = 0;
  int64_t known_until_ = 0;
  int reanchors_ = 0;
  unsigned last_hz_ = 0;  // as the program last asked for it
  SquareWave wave_;
  // Changes not yet rendered, in order: a ring, so the device's callback never allocates.
  std::array<Change, 1024> pending_{};
  size_t head_ = 0;
  size_t count_ = 0;
  std::deque<Change> expected_;  // announced, not yet asked for: the program's thread only
};

}  // namespace platform
