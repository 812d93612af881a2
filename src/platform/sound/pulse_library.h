// PulseAudio's client library, loaded only when the audio output is tried: a PulseAudio
// or PipeWire server is spoken to directly, without SDL2 and the ~50 libraries it needs.
#pragma once
#include <string>

namespace platform {

// The shared library loaded; packages must depend on the one that provides it.
inline constexpr const char* kPulseLibrary = "libpulse.so.0";

struct PulseApi;  // the functions the output calls (audio_output_pulse.cpp)

// Loads `library` and looks up those functions, once per name and process. nullptr, with
// the reason in why_not, when the library or one of its functions is missing.
const PulseApi* load_pulse(const char* library, std::string& why_not);

}  // namespace platform
