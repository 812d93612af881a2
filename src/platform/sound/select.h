#pragma once
#include <memory>
#include <string>

#include "platform/clock/clock.h"
#include "platform/sound/speaker.h"

namespace platform {

struct SpeakerChoice {
  std::unique_ptr<Speaker> speaker;
  std::string note;  // one line for stderr after the program ends (no sound found), or empty
};

// The speaker backend from TUERGONG_SOUND, or the first that works.
SpeakerChoice select_speaker(Clock& clock);

}  // namespace platform
