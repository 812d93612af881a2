#include "platform/sound/select.h"

#include <cstdlib>
#include <string_view>

namespace platform {

SpeakerChoice select_speaker(Clock& /*clock*/) {
  const char* env = std::getenv("TUERGONG_SOUND");
  const std::string_view choice = env ? env : "";
  SpeakerChoice c;
  c.speaker = std::make_unique<SilentSpeaker>();
  if (choice != "none") c.note = "tuergong: keine Tonausgabe gefunden; TUERGONG_SOUND=none schaltet diesen Hinweis ab.";
  return c;
}

}  // namespace platform
