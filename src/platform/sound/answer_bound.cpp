#include <cerrno>
#include <cstdlib>

#include "platform/sound/audio_output.h"

namespace platform {

int answer_bound_from(const char* value) {
  if (value == nullptr || *value == '\0') return kAnswerBoundMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(value, &end, 10);
  const bool taken = errno == 0 && *end == '\0' && ms >= 1 && ms <= 10000;
  return taken ? static_cast<int>(ms) : kAnswerBoundMs;
}

int answer_bound_ms() {
  static const int bound = answer_bound_from(std::getenv("TUERGONG_SOUND_ANSWER_MS"));
  return bound;
}

}  // namespace platform
