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

  // Creates (or empties) the file. nullptr when it cannot be created, or while another
  // WAV file is being written: one at a time, so the end of the program can finish it.
  static std::unique_ptr<WavSpeaker> create(const std::string& path, Clock& clock);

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

 private:
  Clock& clock_;
};

}  // namespace platform
