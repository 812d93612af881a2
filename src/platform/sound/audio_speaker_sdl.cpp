#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "platform/sound/audio_speaker.h"
#include "platform/sound/sdl_library.h"
#include "platform/sound/tone_timeline.h"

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
};

namespace {

std::unique_ptr<SdlApi> open_sdl(const char* library, std::string& why_not) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    why_not = std::string(library) + " fehlt";
    return nullptr;
  }
  auto api = std::make_unique<SdlApi>();
  bool complete = true;
  auto find = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    if (!fn && complete) {
      why_not = std::string(library) + " ohne " + name;
      complete = false;
    }
  };
  find(api->InitSubSystem, "SDL_InitSubSystem");
  find(api->QuitSubSystem, "SDL_QuitSubSystem");
  find(api->GetError, "SDL_GetError");
  find(api->LogSetOutputFunction, "SDL_LogSetOutputFunction");
  find(api->SetHint, "SDL_SetHint");
  find(api->OpenAudioDevice, "SDL_OpenAudioDevice");
  find(api->PauseAudioDevice, "SDL_PauseAudioDevice");
  find(api->CloseAudioDevice, "SDL_CloseAudioDevice");
  find(api->TLSCleanup, "SDL_TLSCleanup");
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return api;
}

}  // namespace

const SdlApi* load_sdl(const char* library, std::string& why_not) {
  // Loaded once and kept (the threads SDL starts live until the program ends); a library
  // that is missing stays missing.
  struct Loaded {
    std::unique_ptr<SdlApi> api;
    std::string why_not;
  };
  static std::mutex mutex;
  static std::map<std::string, Loaded> loaded;
  std::lock_guard lock(mutex);
  auto [it, first] = loaded.try_emplace(library);
  if (first) it->second.api = open_sdl(library, it->second.why_not);
  if (!it->second.api) why_not = it->second.why_not;
  return it->second.api.get();
}

namespace {

constexpr int kRate = 48000;
// 128 ms per callback. The sound server's buffer follows it (SDL asks PulseAudio for a
// buffer of one callback), and with it how often the server and this program wake up:
// at 2048 samples the two used 3-5 % of a core while a melody played, at 6144 about 1 %.
// The price is latency: a change is placed 1.5 callbacks (192 ms; 128 ms at 2048 samples)
// after the sample the device renders when it is asked for, so a refusal beep follows
// its key by about a fifth of a second.
constexpr int kBufferSamples = 6144;
constexpr int64_t kMinLatencyUs = 30'000;
constexpr int64_t kRestCheckUs = 20'000;

int64_t host_now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Sound libraries report a missing device on stderr (ALSA's configuration, SDL's notes
// about the disk driver); on the terminal that would land on the program's screen.
class StderrHushed {
 public:
  StderrHushed() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrHushed() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  StderrHushed(const StderrHushed&) = delete;
  StderrHushed& operator=(const StderrHushed&) = delete;

 private:
  int saved_;
};

// The threads that SDL and the sound server libraries start inherit the signal mask of
// the thread that starts them: with every signal blocked there, the terminal's signal
// handler and the last-moment hooks always run on the program's own thread.
class SignalsStayOnThisThread {
 public:
  SignalsStayOnThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~SignalsStayOnThisThread() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsStayOnThisThread(const SignalsStayOnThisThread&) = delete;
  SignalsStayOnThisThread& operator=(const SignalsStayOnThisThread&) = delete;

 private:
  sigset_t saved_{};
};

class AudioSpeaker final : public Speaker {
 public:
  AudioSpeaker(const SdlApi& sdl, Clock& clock, AudioPace pace)
      : sdl_(sdl), clock_(clock), pace_(pace) {}
  ~AudioSpeaker() override { finish(); }
  AudioSpeaker(const AudioSpeaker&) = delete;
  AudioSpeaker& operator=(const AudioSpeaker&) = delete;

  bool open(std::string& why_not);
  void tone(unsigned hz) override { change(hz); }
  void silence() override { change(0); }
  void finish() override;
  int64_t tend_due_us(bool waiting_for_key) const override;
  void tend(int64_t now_us, bool waiting_for_key) override;

 private:
  static void callback(void* self, Uint8* stream, int len) {
    static_cast<AudioSpeaker*>(self)->fill(reinterpret_cast<int16_t*>(stream),
                                           static_cast<size_t>(len) / 2);
  }
  void fill(int16_t* out, size_t n);
  void change(unsigned hz);
  int64_t device_now() const;
  bool open_device(std::string& why_not);
  void close_device();
  // A device that sets its own pace is open only while something sounds: an open stream
  // costs the program and the sound server a wake-up every buffer, even when silent.
  bool closes_at_rest() const { return pace_ == AudioPace::device; }

  const SdlApi& sdl_;
  Clock& clock_;
  AudioPace pace_;
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  unsigned rate_ = kRate;
  std::unique_ptr<ToneTimeline> timeline_;
  std::mutex mutex_;
  std::condition_variable progress_;
  int64_t last_fill_us_ = 0;  // host time of the latest callback, for device_now()
  size_t last_fill_samples_ = 0;
  bool finishing_ = false;
};

bool AudioSpeaker::open(std::string& why_not) {
  StderrHushed hushed;
  SignalsStayOnThisThread signals;
  sdl_.LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why_not = sdl_.GetError();
    return false;
  }
  initialised_ = true;
  if (!open_device(why_not)) {
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
    return false;
  }
  if (closes_at_rest()) close_device();  // it was there; it opens again for the first tone
  return true;
}

bool AudioSpeaker::open_device(std::string& why_not) {
  StderrHushed hushed;
  SignalsStayOnThisThread signals;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = sdl_.OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    why_not = sdl_.GetError();
    return false;
  }
  std::lock_guard lock(mutex_);
  rate_ = static_cast<unsigned>(have.freq);
  last_fill_us_ = 0;
  last_fill_samples_ = 0;
  // Changes reach the callback in time if they are asked for more than one callback
  // ahead of the sample being played: the half callback more absorbs the jitter of the
  // callbacks' timing.
  const int64_t latency =
      std::max<int64_t>(3 * have.samples / 2, SquareWave::samples_in(kMinLatencyUs, rate_));
  if (pace_ == AudioPace::program) {
    timeline_ = std::make_unique<ToneTimeline>(rate_, latency, ToneTimeline::Anchoring::fixed);
    timeline_->anchor(clock_.logical_now_us(), latency);
  } else {
    timeline_ = std::make_unique<ToneTimeline>(rate_, latency, ToneTimeline::Anchoring::adaptive);
  }
  sdl_.PauseAudioDevice(device_, 0);
  return true;
}

void AudioSpeaker::close_device() {
  sdl_.CloseAudioDevice(device_);
  device_ = 0;
}

// While the program waits for a key after the last tone, the device closes once it has
// played everything that was asked for.
int64_t AudioSpeaker::tend_due_us(bool waiting_for_key) const {
  if (!waiting_for_key || !closes_at_rest() || device_ == 0) return INT64_MAX;
  return clock_.now_us() + kRestCheckUs;
}

void AudioSpeaker::tend(int64_t /*now_us*/, bool waiting_for_key) {
  if (!waiting_for_key || !closes_at_rest() || device_ == 0) return;
  bool at_rest = false;
  {
    std::lock_guard lock(mutex_);
    // The device and the sound server still hold what the callback gave them: the
    // silence after the last change must have pushed the last tone out of their buffers.
    at_rest = timeline_->at_rest() &&
              timeline_->rendered() >= timeline_->known_until() + 3 * timeline_->latency();
  }
  if (at_rest) close_device();
}

void AudioSpeaker::fill(int16_t* out, size_t n) {
  std::unique_lock lock(mutex_);
  if (pace_ == AudioPace::program)
    progress_.wait(lock, [&] {
      return finishing_ ||
             timeline_->known_until() >= timeline_->rendered() + static_cast<int64_t>(n);
    });
  last_fill_us_ = host_now_us();
  last_fill_samples_ = n;
  timeline_->render(out, n);
  progress_.notify_all();
}

// The sample the device is rendering now: its latest callback's end, plus the time since.
int64_t AudioSpeaker::device_now() const {
  if (last_fill_us_ == 0) return timeline_->rendered();
  const int64_t since = SquareWave::samples_in(host_now_us() - last_fill_us_, rate_);
  return timeline_->rendered() +
         std::clamp<int64_t>(since, 0, static_cast<int64_t>(last_fill_samples_));
}

void AudioSpeaker::change(unsigned hz) {
  if (!initialised_) return;
  const int64_t t = clock_.logical_now_us();
  if (device_ == 0) {
    std::string why_not;
    if (hz == 0 || !open_device(why_not)) return;  // silence needs no device
  }
  std::lock_guard lock(mutex_);
  timeline_->post(t, hz, device_now());
  progress_.notify_all();
}

void AudioSpeaker::finish() {
  if (!initialised_) return;
  initialised_ = false;
  if (device_ == 0) {
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    timeline_->post(clock_.logical_now_us(), 0, device_now());
    finishing_ = true;
    progress_.notify_all();
    // Let the device play what was asked for; give up when it stops taking samples.
    const int64_t end = timeline_->known_until();
    while (timeline_->rendered() < end) {
      const int64_t before = timeline_->rendered();
      if (!progress_.wait_for(lock, std::chrono::milliseconds(250),
                              [&] { return timeline_->rendered() != before; }))
        break;
    }
  }
  close_device();
  sdl_.QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<Speaker> open_audio_speaker(Clock& clock, AudioPace pace, std::string& why_not) {
  const SdlApi* sdl = load_sdl(kSdlLibrary, why_not);
  if (!sdl) return nullptr;
  auto speaker = std::make_unique<AudioSpeaker>(*sdl, clock, pace);
  if (!speaker->open(why_not)) return nullptr;
  return speaker;
}

void release_audio_thread_state() {
  std::string why_not;
  if (const SdlApi* sdl = load_sdl(kSdlLibrary, why_not)) sdl->TLSCleanup();
}

}  // namespace platform
