#include "platform/sound/select.h"

#include <errno.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/sound/audio_output.h"
#include "platform/sound/audio_speaker.h"
#include "platform/sound/pc_speaker.h"
#include "platform/sound/sdl_library.h"
#include "platform/sound/wav_speaker.h"

namespace platform {
namespace {

// The notes name the program that gives them: the editor or tuergong-lid.
std::string program() { return program_invocation_short_name; }

constexpr const char* kNoDevice = "kein Sound-Server, kein Audiogerät";

// Whether SDL2 can find anything to play on: a driver the user chose, a sound card's
// playback device (ALSA, or OSS's), or a PipeWire socket. Without one, loading SDL2 and the
// libraries it needs (libpulse and libX11 among them, which stay) would only cost memory.
bool sound_device_may_be_there() {
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver != nullptr && *driver != '\0')
    return true;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  if (std::filesystem::exists("/dev/dsp", ec)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::string(runtime) + "/pipewire-0", ec);
}

// A PulseAudio (or PipeWire) server that answers is spoken to directly; SDL2, much larger
// to load, serves the other sound systems, and is unloaded again when it finds no device.
// A server that takes the connection and never answers ends the search: SDL2's own
// PulseAudio driver, and ALSA's through it, would wait on the same server.
std::unique_ptr<Speaker> audio(Clock& clock, std::string& why_not, bool& server_hung) {
#ifdef TUERGONG_HAVE_PULSE
  if (auto s = open_audio_speaker(pulse_audio_output(why_not, server_hung), clock,
                                  AudioPace::device, why_not))
    return s;
  if (server_hung) return nullptr;
#endif
#ifdef TUERGONG_HAVE_SDL2
  if (!sound_device_may_be_there()) {
    why_not = kNoDevice;
    return nullptr;
  }
  auto speaker = open_audio_speaker(sdl_audio_output(why_not), clock, AudioPace::device, why_not);
  if (!speaker) unload_sdl(kSdlLibrary);
  return speaker;
#else
  (void)clock;
  (void)server_hung;
  why_not = "ohne SDL2 gebaut";
  return nullptr;
#endif
}

SpeakerChoice chosen(std::unique_ptr<Speaker> speaker, const std::string& value,
                     const std::string& why_not) {
  SpeakerChoice c;
  if (speaker) {
    c.speaker = std::move(speaker);
  } else {
    c.speaker = std::make_unique<SilentSpeaker>();
    c.note = program() + ": ohne Ton, TUERGONG_SOUND=" + value + " geht nicht: " + why_not;
  }
  return c;
}

// A speaker whose backend is still being looked for: sound libraries take up to a tenth
// of a second to find out that there is no device, and a sound server that hung takes
// the whole bound. The search runs on a thread of its own, and nothing waits for it:
// until its result is there, tones are dropped; a program that ends before it leaves it
// behind (the thread holds what it needs, and the result dies with it).
class ProbingSpeaker final : public Speaker {
 public:
  explicit ProbingSpeaker(std::function<SpeakerChoice()> probe)
      : search_(std::make_shared<Search>()), started_(std::chrono::steady_clock::now()) {
    std::thread([search = search_, probe = std::move(probe)] {
      // Signals stay with the program's own thread (and so with the threads the sound
      // libraries start from here).
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, nullptr);
      SpeakerChoice choice = probe();
#ifdef TUERGONG_HAVE_SDL2
      release_audio_thread_state();
#endif
      std::lock_guard lock(search->mutex);
      search->choice = std::move(choice);
      search->done = true;
    }).detach();
  }

  void tone(unsigned hz) override {
    if (ready()) found_->speaker->tone(hz);
  }
  void silence() override {
    if (ready()) found_->speaker->silence();
  }
  void expect(int64_t at_us, unsigned hz) override {
    if (ready()) found_->speaker->expect(at_us, hz);
  }
  void drop_expected() override {
    if (ready()) found_->speaker->drop_expected();
  }
  void finish() override {
    if (ready()) found_->speaker->finish();
  }
  bool plays_as_announced(int64_t at_us, unsigned hz) override {
    return ready() && found_->speaker->plays_as_announced(at_us, hz);
  }
  int64_t tend_due_us(bool waiting_for_key) const override {
    return ready() ? found_->speaker->tend_due_us(waiting_for_key) : INT64_MAX;
  }
  void tend(int64_t now_us, bool waiting_for_key) override {
    if (ready()) found_->speaker->tend(now_us, waiting_for_key);
  }
  std::string end_note() override {
    if (ready()) return found_->note;
    if (std::chrono::steady_clock::now() - started_ < std::chrono::milliseconds(answer_bound_ms()))
      return {};  // ended before a search of normal length could finish: nothing to say
    return program() + ": die Tonausgabe antwortet nicht (TUERGONG_SOUND wählt eine andere).";
  }
  // Takes the result over once it is there, so that it ends with this speaker.
  bool ready() const override {
    if (found_) return true;
    std::lock_guard lock(search_->mutex);
    if (!search_->done) return false;
    found_ = std::move(search_->choice);
    return true;
  }

 private:
  struct Search {
    std::mutex mutex;
    bool done = false;
    SpeakerChoice choice;
  };
  std::shared_ptr<Search> search_;
  std::chrono::steady_clock::time_point started_;
  mutable std::optional<SpeakerChoice> found_;
};

SpeakerChoice automatic(Clock& clock) {
  std::string why_not;
  bool server_hung = false;
  if (auto s = audio(clock, why_not, server_hung)) return {std::move(s), ""};
  const bool no_device = why_not == kNoDevice;
  if (auto s = open_pc_speaker(why_not)) return {std::move(s), ""};
  const char* what = server_hung ? "der Sound-Server antwortet nicht"
                     : no_device ? "kein Sound-Server, kein Audiogerät, kein PC-Lautsprecher"
                                 : "weder Audiogerät noch PC-Lautsprecher";
  return {std::make_unique<SilentSpeaker>(),
          program() + ": keine Tonausgabe gefunden (" + what + ")."};
}

}  // namespace

SpeakerChoice select_speaker(Clock& clock) {
  const char* env = std::getenv("TUERGONG_SOUND");
  const std::string value = env ? env : "";
  std::string why_not;
  if (value == "none") return {std::make_unique<SilentSpeaker>(), ""};
  if (value == "audio") {
    return {std::make_unique<ProbingSpeaker>([&clock, value] {
              std::string why;
              bool server_hung = false;
              auto speaker = audio(clock, why, server_hung);
              return chosen(std::move(speaker), value, why);
            }),
            ""};
  }
  if (value == "pcspkr") return chosen(open_pc_speaker(why_not), value, why_not);
  if (value.rfind("wav:", 0) == 0) {
    auto wav = WavSpeaker::create(value.substr(4), clock, why_not);
    return chosen(std::move(wav), value, why_not);
  }
  if (!value.empty()) return chosen(nullptr, value, "unbekannter Wert");

  // Automatic: the sound device, else the PC speaker, else silence with a note.
  return {std::make_unique<ProbingSpeaker>([&clock] { return automatic(clock); }), ""};
}

}  // namespace platform
