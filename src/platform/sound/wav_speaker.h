// What would sound, written to a WAV file (48 kHz, mono, 16 bit) on the program's clock:
// every tone and silence lasts in the file exactly as long as the program let it last.
#pragma once
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/sound/speaker.h"
#include "platform/sound/wav_render.h"

namespace platform {

class WavSpeaker final : public Speaker {
 public:
  static constexpr unsigned kRate = kWavRate;

  // Creates (or empties) the file. nullptr, with the reason in why_not, when it cannot be
  // created, when the path names something else than a regular file (a FIFO would block
  // the program until someone reads it), or while another WAV file is being written: one
  // at a time, so the end of the program can finish it.
  static std::unique_ptr<WavSpeaker> create(const std::string& path, Clock& clock,
                                            std::string& why_not);
  static std::unique_ptr<WavSpeaker> create(const std::string& path, Clock& clock) {
    std::string why_not;
    return create(path, clock, why_not);
  }

  class Opened {  // only create() opens the file
    friend class WavSpeaker;
    Opened() = default;
  };
  WavSpeaker(Opened, Clock& clock) : clock_(clock) {}
  ~WavSpeaker() override;
  WavSpeaker(const WavSpeaker&) = delete;
  WavSpeaker& operator=(const WavSpeaker&) = delete;

  void tone(unsigned hz) override;
  void silence() override;
  // Writes the sound up to the clock's time and closes the file.
  void finish() override;
  // During a delay the file follows the clock in steps of 20 ms, so that it is complete up
  // to that moment however the program ends, even by SIGKILL.
  int64_t tend_due_us(bool waiting_for_key) const override;
  void tend(int64_t now_us, bool waiting_for_key) override;
  static constexpr int64_t kKeepUpStepUs = 20'000;

 private:
  Clock& clock_;
};

}  // namespace platform
