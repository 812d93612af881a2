#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sound/audio_output.h"
#include "platform/sound/loaded_library.h"
#include "platform/sound/sdl_library.h"

namespace platform {

struct SdlApi {
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_TLSCleanup) TLSCleanup;
  decltype(&SDL_Quit) Quit;
  void* library = nullptr;  // the handle, to unload it
};

namespace {

std::unique_ptr<SdlApi> open_sdl(const char* library, std::string& why_not) {
  LoadedLibrary library_found(library, why_not);
  auto api = std::make_unique<SdlApi>();
  auto find = [&](auto& fn, const char* name) { library_found.find(fn, name); };
  find(api->InitSubSystem, "SDL_InitSubSystem");
  find(api->QuitSubSystem, "SDL_QuitSubSystem");
  find(api->GetError, "SDL_GetError");
  find(api->LogSetOutputFunction, "SDL_LogSetOutputFunction");
  find(api->SetHint, "SDL_SetHint");
  find(api->OpenAudioDevice, "SDL_OpenAudioDevice");
  find(api->PauseAudioDevice, "SDL_PauseAudioDevice");
  find(api->CloseAudioDevice, "SDL_CloseAudioDevice");
  find(api->TLSCleanup, "SDL_TLSCleanup");
  find(api->Quit, "SDL_Quit");
  if (!library_found.complete()) return nullptr;
  api->library = library_found.handle();
  return api;
}

}  // namespace

namespace {

// Loaded once and kept while a device of it is in use (the threads SDL starts live until
// the program ends).
LoadedLibraries<SdlApi>& loaded() { return LoadedLibraries<SdlApi>::instance(); }

}  // namespace

const SdlApi* loaded_sdl(const char* library) {
  std::lock_guard lock(loaded().mutex);
  const auto it = loaded().by_name.find(library);
  return it == loaded().by_name.end() ? nullptr : it->second.api.get();
}

const SdlApi* load_sdl(const char* library, std::string& why_not) {
  std::lock_guard lock(loaded().mutex);
  auto [it, first] = loaded().by_name.try_emplace(library);
  if (first) it->second.api = open_sdl(library, it->second.why_not);
  if (!it->second.api) why_not = it->second.why_not;
  return it->second.api.get();
}

namespace {

// A device open on a thread of its own: SDL's open returns only once the sound system
// answered, and one that hung would hold up the program. The program waits for it at
// most kAnswerBoundMs; an open it gave up closes its device itself if it ever comes.
struct OpenAttempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  bool ended = false;           // a given-up open has come back and closed its device
  bool quit_when_done = false;  // the output went meanwhile: its subsystem ends then
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec got{};
  std::string error;
};
// While an open that was given up still runs inside SDL, SDL must not be unloaded.
std::atomic<int> opens_given_up{0};

class SdlOutput final : public AudioOutput {
 public:
  explicit SdlOutput(const SdlApi& sdl) : sdl_(sdl) {}
  ~SdlOutput() override {
    if (device_ != 0) close();
    if (!initialised_) return;
    if (given_up_) {  // the subsystem ends once that open has come back
      std::lock_guard lock(given_up_->mutex);
      if (!given_up_->ended) {
        given_up_->quit_when_done = true;
        return;
      }
    }
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlOutput(const SdlOutput&) = delete;
  SdlOutput& operator=(const SdlOutput&) = delete;

  bool init(std::string& why_not) {
    StderrHushed hushed;
    SignalsStayOnThisThread signals;
    sdl_.LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why_not = sdl_.GetError();
      return false;
    }
    initialised_ = true;
    return true;
  }

  // Waits for the device (within the bound), whatever wait_until_ready says: SDL has no
  // open that returns at once.
  bool open(unsigned rate, unsigned samples, Fill fill, void* self, Format& have,
            bool /*wait_until_ready*/, std::string& why_not) override {
    if (given_up_) {
      why_not = "SDL: das Audiogerät antwortet nicht";
      return false;
    }
    StderrHushed hushed;
    SignalsStayOnThisThread signals;  // inherited by the thread that opens
    fill_ = fill;
    self_ = self;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(samples);
    want.callback = callback;
    want.userdata = this;  // called only once started, never for an open given up
    auto attempt = std::make_shared<OpenAttempt>();
    std::thread([attempt, want, &sdl = sdl_] {
      SDL_AudioSpec got{};
      const SDL_AudioDeviceID device =
          sdl.OpenAudioDevice(nullptr, 0, &want, &got,
                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
      const std::string error = device == 0 ? sdl.GetError() : "";
      sdl.TLSCleanup();
      std::lock_guard lock(attempt->mutex);
      if (attempt->abandoned) {
        if (device != 0) sdl.CloseAudioDevice(device);
        attempt->ended = true;
        if (attempt->quit_when_done) sdl.QuitSubSystem(SDL_INIT_AUDIO);
        --opens_given_up;
        return;
      }
      attempt->device = device;
      attempt->got = got;
      attempt->error = error;
      attempt->done = true;
      attempt->finished.notify_all();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, std::chrono::milliseconds(answer_bound_ms()),
                                    [&] { return attempt->done; })) {
      attempt->abandoned = true;
      ++opens_given_up;
      given_up_ = attempt;
      why_not = "SDL: das Audiogerät antwortet nicht";
      return false;
    }
    device_ = attempt->device;
    if (device_ == 0) {
      why_not = attempt->error;
      return false;
    }
    const SDL_AudioSpec& got = attempt->got;
    have.rate = static_cast<unsigned>(got.freq);
    have.samples = got.samples;
    // SDL's buffer and the server's (or the sound card's), with a wide margin: the sound
    // systems behind SDL differ.
    have.held = 3 * got.samples;
    return true;
  }
  void start() override { sdl_.PauseAudioDevice(device_, 0); }
  void close() override {
    sdl_.CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  static void callback(void* output, Uint8* stream, int len) {
    auto* self = static_cast<SdlOutput*>(output);
    self->fill_(self->self_, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2);
  }

  const SdlApi& sdl_;
  bool initialised_ = false;
  std::shared_ptr<OpenAttempt> given_up_;  // an open given up: SDL is not asked again
  SDL_AudioDeviceID device_ = 0;
  Fill fill_ = nullptr;
  void* self_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> sdl_audio_output(std::string& why_not) {
  const SdlApi* sdl = load_sdl(kSdlLibrary, why_not);
  if (!sdl) return nullptr;
  auto output = std::make_unique<SdlOutput>(*sdl);
  if (!output->init(why_not)) return nullptr;
  return output;
}

void unload_sdl(const char* library) {
  std::lock_guard lock(loaded().mutex);
  const auto it = loaded().by_name.find(library);
  if (it == loaded().by_name.end() || !it->second.api) return;
  if (opens_given_up > 0) return;  // a thread is still inside it
  const SdlApi& sdl = *it->second.api;
  sdl.TLSCleanup();  // this thread's error text, whose cleanup lives in the library
  sdl.Quit();
  dlclose(sdl.library);
  loaded().by_name.erase(it);  // loaded anew if it is tried again
}

void release_audio_thread_state() {
  if (const SdlApi* sdl = loaded_sdl(kSdlLibrary)) sdl->TLSCleanup();
}

}  // namespace platform
