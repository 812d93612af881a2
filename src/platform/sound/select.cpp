#include "platform/sound/select.h"

#include <errno.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <string>

#include "platform/sound/audio_speaker.h"
#include "platform/sound/pc_speaker.h"
#include "platform/sound/wav_speaker.h"

namespace platform {
namespace {

// The notes name the program that gives them: the editor or tuergong-lid.
std::string program() { return program_invocation_short_name; }

constexpr const char* kHowToChoose =
    "wählbar mit TUERGONG_SOUND=audio, pcspkr, wav:DATEI oder none (Stille ohne diesen Hinweis).";

// A PulseAudio (or PipeWire) server that answers is spoken to directly; SDL2, much larger
// to load, serves the other sound systems.
std::unique_ptr<Speaker> audio(Clock& clock, std::string& why_not) {
#ifdef TUERGONG_HAVE_PULSE
  if (auto s = open_audio_speaker(pulse_audio_output(why_not), clock, AudioPace::device, why_not))
    return s;
#endif
#ifdef TUERGONG_HAVE_SDL2
  return open_audio_speaker(sdl_audio_output(why_not), clock, AudioPace::device, why_not);
#else
  (void)clock;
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
    c.note =
        program() + ": TUERGONG_SOUND=" + value + " geht nicht (" + why_not + "); " + kHowToChoose;
  }
  return c;
}

// A speaker whose backend is still being looked for: sound libraries take up to a tenth
// of a second to find out that there is no device, and the title screen must not wait
// for that. The search runs on a thread of its own; the first use waits for its result.
class ProbingSpeaker final : public Speaker {
 public:
  explicit ProbingSpeaker(std::function<SpeakerChoice()> probe)
      : result_(std::async(std::launch::async, [probe = std::move(probe)] {
          // Signals stay with the program's own thread (and so with the threads the sound
          // libraries start from here).
          sigset_t all;
          sigfillset(&all);
          pthread_sigmask(SIG_SETMASK, &all, nullptr);
          SpeakerChoice choice = probe();
#ifdef TUERGONG_HAVE_SDL2
          release_audio_thread_state();
#endif
          return choice;
        })) {
  }
  ~ProbingSpeaker() override { result_.wait(); }

  void tone(unsigned hz) override { chosen().tone(hz); }
  void silence() override { chosen().silence(); }
  void finish() override { chosen().finish(); }
  int64_t tend_due_us(bool waiting_for_key) const override {
    return ready() ? chosen_now().tend_due_us(waiting_for_key) : INT64_MAX;
  }
  void tend(int64_t now_us, bool waiting_for_key) override {
    if (ready()) chosen().tend(now_us, waiting_for_key);
  }
  std::string end_note() override {
    chosen();
    return result_.get().note;
  }

 private:
  bool ready() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  Speaker& chosen() { return *result_.get().speaker; }
  const Speaker& chosen_now() const { return *result_.get().speaker; }

  std::shared_future<SpeakerChoice> result_;
};

SpeakerChoice automatic(Clock& clock) {
  std::string why_not;
  if (auto s = audio(clock, why_not)) return {std::move(s), ""};
  if (auto s = open_pc_speaker(why_not)) return {std::move(s), ""};
  return {std::make_unique<SilentSpeaker>(),
          program() + ": keine Tonausgabe gefunden (weder Audiogerät noch PC-Lautsprecher); " +
              kHowToChoose};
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
              auto speaker = audio(clock, why);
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
