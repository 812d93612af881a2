#include "platform/sound/select.h"

#include <cstdlib>
#include <string>

#include "platform/sound/audio_speaker.h"
#include "platform/sound/pc_speaker.h"
#include "platform/sound/wav_speaker.h"

namespace platform {
namespace {

constexpr const char* kHowToChoose =
    "wählbar mit TUERGONG_SOUND=audio, pcspkr, wav:DATEI oder none (Stille ohne diesen Hinweis).";

std::unique_ptr<Speaker> audio(Clock& clock, std::string& why_not) {
#ifdef TUERGONG_HAVE_SDL2
  return open_audio_speaker(clock, AudioPace::device, why_not);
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
    c.note = "tuergong: TUERGONG_SOUND=" + value + " geht nicht (" + why_not + "); " + kHowToChoose;
  }
  return c;
}

}  // namespace

SpeakerChoice select_speaker(Clock& clock) {
  const char* env = std::getenv("TUERGONG_SOUND");
  const std::string value = env ? env : "";
  std::string why_not;
  if (value == "none") return {std::make_unique<SilentSpeaker>(), ""};
  if (value == "audio") return chosen(audio(clock, why_not), value, why_not);
  if (value == "pcspkr") return chosen(open_pc_speaker(why_not), value, why_not);
  if (value.rfind("wav:", 0) == 0) {
    auto wav = WavSpeaker::create(value.substr(4), clock, why_not);
    return chosen(std::move(wav), value, why_not);
  }
  if (!value.empty()) return chosen(nullptr, value, "unbekannter Wert");

  // Automatic: the sound device, else the PC speaker, else silence with a note.
  if (auto s = audio(clock, why_not)) return {std::move(s), ""};
  if (auto s = open_pc_speaker(why_not)) return {std::move(s), ""};
  return {
      std::make_unique<SilentSpeaker>(),
      std::string("tuergong: keine Tonausgabe gefunden (weder Audiogerät noch PC-Lautsprecher); ") +
          kHowToChoose};
}

}  // namespace platform
