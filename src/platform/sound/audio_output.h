// A stream to the sound device that asks for its samples from a thread of its own: what
// the audio speaker (audio_speaker.cpp) plays through. SDL2 and PulseAudio provide one.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class AudioOutput {
 public:
  using Fill = void (*)(void* self, int16_t* out, size_t n);
  struct Format {
    unsigned rate = 0;
    unsigned samples = 0;  // the most one fill is asked for
    unsigned held = 0;     // the most the output and the server still hold after a fill
    // The output writes ahead (a second or more) and can take back what it wrote: see
    // change(). A melody then costs the program and the server a wake-up per change and
    // per refill of that buffer instead of one per fill of a short one.
    bool rewrites = false;
  };
  // A change of the sound, given where the device plays now (samples counted from the
  // first fill after start(), -1 where the output cannot tell): the sample from which the
  // output must take back what it wrote and fill again, or -1.
  using Change = std::function<int64_t(int64_t playing)>;
  virtual ~AudioOutput() = default;

  // Opens a mono stream of 16-bit samples; fill is not called before start(). false, with
  // the reason in why_not, when the device refuses or does not answer within
  // kAnswerBoundMs. Without wait_until_ready an output that can may return at once, its
  // stream asking for samples once the sound server has set it up; `have` is then what
  // was asked for.
  virtual bool open(unsigned rate, unsigned samples, Fill fill, void* self, Format& have,
                    bool wait_until_ready, std::string& why_not) = 0;
  virtual void start() = 0;
  // Calls `change` with fills held off; an output that rewrites then fills again from the
  // sample it returns. The others call it as it is.
  virtual void change(const Change& change) { change(-1); }
  // Where the device plays now (as for change()), -1 where the output cannot tell.
  virtual int64_t playing() { return -1; }
  // Closes the stream; fill is not called any more once this returns.
  virtual void close() = 0;
};

// The longest the program waits for a sound server's answer, in ms: a server that hung (or
// was stopped) must not hold up the screens or the exit. kAnswerBoundMs, or the
// TUERGONG_SOUND_ANSWER_MS of the environment (1 to 10000; anything else keeps the
// default), read once, at the first use: the tests of a hung server set a short one.
inline constexpr int kAnswerBoundMs = 2000;
int answer_bound_ms();
// The bound a value of TUERGONG_SOUND_ANSWER_MS gives (null: unset).
int answer_bound_from(const char* value);

// SDL2's audio subsystem (sdl_library.h), started; nullptr with the reason when it is not there.
std::unique_ptr<AudioOutput> sdl_audio_output(std::string& why_not);
// A PulseAudio (or PipeWire) server, connected; nullptr with the reason when none answers.
// server_hung tells that a server took the connection but did not answer in time: then
// no other sound library is worth trying, as they would speak to the same server.
std::unique_ptr<AudioOutput> pulse_audio_output(std::string& why_not, bool& server_hung);

// The threads that the sound libraries start inherit the signal mask of the thread that
// starts them: with every signal blocked there, the terminal's signal handler and the
// last-moment hooks always run on the program's own thread.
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

// Sound libraries report a missing device on stderr (ALSA's configuration, SDL's notes
// about the disk driver, PulseAudio's client library); on the terminal that would land on the
// program's screen.
class StderrHushed {
 public:
  StderrHushed() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~StderrHushed() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  StderrHushed(const StderrHushed&) = delete;
  StderrHushed& operator=(const StderrHushed&) = delete;

 private:
  int saved_;
};

}  // namespace platform
