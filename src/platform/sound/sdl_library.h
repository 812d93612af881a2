// SDL2, the library behind the audio output where no PulseAudio server answers, loaded only when
// that output is tried: linked into the programs, it and the ~50 libraries it needs would cost
// every start ~10 ms and a few MB, even where nothing ever sounds.
#pragma once
#include <string>

namespace platform {

// The shared library loaded; packages must depend on the one that provides it.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

struct SdlApi;  // the functions the audio output calls (audio_output_sdl.cpp)

// Loads `library` and looks up those functions, once per name and process. nullptr, with
// the reason in why_not, when the library or one of its functions is missing.
const SdlApi* load_sdl(const char* library, std::string& why_not);
// The functions of `library` if it was loaded already; never loads it.
const SdlApi* loaded_sdl(const char* library);

}  // namespace platform
