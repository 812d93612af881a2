// The sound device (PulseAudio or PipeWire directly, ALSA and others through SDL2): a
// square wave made on the output's own thread, each tone change placed on its sample
// clock at the moment the program asked for it.
#pragma once
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/speaker.h"

namespace platform {

enum class AudioPace {
  device,   // a real device sets the pace; the program's clock is the host's monotonic clock
  program,  // a device that writes a file (SDL's disk driver) waits for the program: every
            // sample is known before it is written, whatever clock the program runs on
};

// Opens a stream on `output` (a buffer of 128 ms) to see that it works, then closes it. nullptr,
// with the reason in why_not, when it does not; never blocks for long and never fails otherwise.
std::unique_ptr<Speaker> open_audio_speaker(std::unique_ptr<AudioOutput> output, Clock& clock,
                                            AudioPace pace, std::string& why_not);

// Frees what the sound library keeps for the calling thread (SDL's error text), if it was
// loaded; for a thread of the program's own that used it and is about to end.
void release_audio_thread_state();

}  // namespace platform
