#include "platform/sound/web_speaker.h"

#include <emscripten.h>

namespace platform {
namespace {
// hz 0 is silence; at_ms is on the program's clock (milliseconds, monotonic).
// clang-format off
EM_JS(void, web_speaker_set, (int hz, double at_ms), { Module.tuergongSound(hz, at_ms); });
// clang-format on
}  // namespace

void WebSpeaker::tone(unsigned hz) {
  web_speaker_set(static_cast<int>(hz), static_cast<double>(clock_.logical_now_us()) / 1000.0);
}

void WebSpeaker::silence() {
  web_speaker_set(0, static_cast<double>(clock_.logical_now_us()) / 1000.0);
}

void WebSpeaker::finish() { silence(); }

}  // namespace platform
