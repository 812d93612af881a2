#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/clock/virtual_clock.h"
#include "platform/console/terminal_signals.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/audio_speaker.h"
#include "platform/sound/pc_speaker.h"
#include "platform/sound/sdl_library.h"
#include "platform/sound/select.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/tone_timeline.h"
#include "platform/sound/wav_speaker.h"
#include "support/script_keyboard.h"
#include "support/tone_runs.h"

namespace fs = std::filesystem;
using platform::ToneTimeline;

namespace {

constexpr unsigned kRate = 48000;
constexpr int64_t kMs = kRate / 1000;  // samples per millisecond

// A fresh directory for one test, removed after it.
struct TempDir {
  TempDir()
      : path(fs::temp_directory_path() /
             ("tuergong-sound-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const char* name) const { return (path / name).string(); }
  fs::path path;
};

// Sets environment variables for one test and puts the old values back.
class Env {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The bound a sound server has to answer, for the tests that wait it out: the setting is
// read once per process, so where an earlier test of the same run read it first, the
// default holds and the test waits that long.
constexpr const char* kShortBound = "300";

// Waits (up to twice the bound a sound server has to answer, and a little) until the
// search for the sound device has a result.
bool search_ends(const platform::Speaker& speaker) {
  for (int i = 0; i < 2 * platform::answer_bound_ms() / 10 + 100 && !speaker.ready(); ++i)
    usleep(10'000);
  return speaker.ready();
}

// Whether a library whose file name contains `name` is mapped into this process.
bool maps_name(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// A local socket that takes connections (the kernel's backlog) and never answers.
int listening_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0)
    return -1;
  return fd;
}

// The same little score for every backend: two equal notes with a gap, a short high one,
// a long low one, and the refusal beep's 800 Hz.
struct Expected {
  int64_t start_ms, end_ms;
  unsigned hz;
};
const std::vector<Expected> kScore = {
    {0, 100, 440}, {150, 250, 440}, {260, 290, 987}, {300, 500, 130}, {520, 820, 800}};

void play_score(platform::Speaker& s, platform::VirtualClock& clock) {
  int64_t t_ms = 0;
  for (const auto& e : kScore) {
    clock.delay_ms(static_cast<unsigned>(e.start_ms - t_ms));
    s.tone(e.hz);
    clock.delay_ms(static_cast<unsigned>(e.end_ms - e.start_ms));
    s.silence();
    t_ms = e.end_ms;
  }
}

// Each tone starts `offset` samples after its time in the score, lasts exactly as long as
// asked, and has the whole number of periods that its frequency gives in that time.
void expect_score(const std::vector<int16_t>& samples, int64_t offset) {
  const auto runs = tone_runs::runs(samples);
  ASSERT_EQ(runs.size(), kScore.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto& e = kScore[i];
    const int64_t length = (e.end_ms - e.start_ms) * kMs;
    EXPECT_EQ(runs[i].start, offset + e.start_ms * kMs) << "tone " << i;
    EXPECT_EQ(runs[i].end, offset + e.end_ms * kMs) << "tone " << i;
    EXPECT_EQ(runs[i].periods, (length * e.hz + kRate - 1) / kRate) << "tone " << i;
    // Every tone begins with a whole high half-period.
    EXPECT_GT(samples[static_cast<size_t>(runs[i].start)], 0) << "tone " << i;
    EXPECT_EQ(runs[i].edges[1] - runs[i].start, (kRate + 2 * e.hz - 1) / (2 * e.hz))
        << "tone " << i;
    EXPECT_NEAR(tone_runs::fitted_hz(runs[i], kRate), e.hz, 0.5) << "tone " << i;
  }
}

}  // namespace

TEST(SquareWave, FillingRunsGivesTheSamplesOfOneCallEach) {
  // Frequencies of every kind against the rate: even and odd, a divisor, the highest
  // the rate carries, and silence; each over pieces that end inside a half period.
  for (const unsigned hz : {0u, 1u, 130u, 440u, 987u, 1000u, 12345u, 23999u}) {
    platform::SquareWave one(kRate), runs(kRate);
    one.start(hz);
    runs.start(hz);
    std::vector<int16_t> want, got;
    for (size_t piece : {1u, 7u, 54u, 55u, 1000u, 48000u, 3u}) {
      for (size_t i = 0; i < piece; ++i) want.push_back(one.next());
      got.resize(got.size() + piece);
      runs.fill(got.data() + got.size() - piece, piece);
    }
    EXPECT_EQ(got, want) << hz << " Hz";
  }
}

TEST(WavSpeaker, WritesTheScoreOnTheProgramsClock) {
  const TempDir dir;
  const auto path = dir / "out.wav";
  platform::VirtualClock clock;
  clock.advance_to(5'000'000);  // the file's time begins with the first change
  {
    std::string why_not;
    auto wav = platform::WavSpeaker::create(path, clock, why_not);
    ASSERT_TRUE(wav);
    EXPECT_FALSE(platform::WavSpeaker::create(path + "2", clock, why_not));  // one at a time
    play_score(*wav, clock);
    clock.delay_ms(40);
  }
  const auto w = tone_runs::read_wav(path);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->format, 1);
  EXPECT_EQ(w->channels, 1);
  EXPECT_EQ(w->rate, kRate);
  EXPECT_EQ(w->byte_rate, 2 * kRate);
  EXPECT_EQ(w->block_align, 2);
  EXPECT_EQ(w->bits, 16);
  EXPECT_EQ(w->fmt_size, 16u);
  EXPECT_EQ(w->data_size, (820 + 40) * kMs * 2);
  EXPECT_EQ(w->riff_size, w->data_size + 36);
  EXPECT_EQ(w->file_size, w->data_size + 44);
  expect_score(w->samples, 0);
}

TEST(WavSpeaker, IsACompleteFileAtAnyMomentAndTheLastMomentAddsTheSoundingTone) {
  const TempDir dir;
  const auto path = dir / "cut.wav";
  platform::VirtualClock clock;
  std::string why_not;
  auto wav = platform::WavSpeaker::create(path, clock, why_not);
  ASSERT_TRUE(wav);
  wav->tone(440);
  clock.delay_ms(100);
  wav->silence();
  clock.delay_ms(50);
  wav->tone(987);
  // Killed here without warning: what was asked for so far is a valid file already.
  auto w = tone_runs::read_wav(path);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->data_size, 150 * kMs * 2);
  EXPECT_EQ(w->file_size, w->data_size + 44);
  // Ended by a signal 30 ms into the second tone: the hook writes it up to that moment.
  clock.advance_to(clock.now_us() + 30'000);
  platform::run_last_moment_hooks();
  w = tone_runs::read_wav(path);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->data_size, 180 * kMs * 2);
  EXPECT_EQ(w->file_size, w->data_size + 44);
  const auto runs = tone_runs::runs(w->samples);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].start, 150 * kMs);
  EXPECT_EQ(runs[1].end, 180 * kMs);
}

// A SIGKILL between the sound and the sizes would leave more sound than the header counts
// (once in a few dozen kills): the size keeper, which outlives the program, sets the sizes
// to the sound the file holds. A file finished normally it leaves alone.
TEST(WavSpeaker, AKillBetweenTheSoundAndTheSizesStillLeavesAgreeingSizes) {
  const TempDir dir;
  const auto path = dir / "killed.wav";
  const auto killed_between_the_writes = [&] {
    platform::VirtualClock clock;
    auto wav = platform::WavSpeaker::create(path, clock);
    if (!wav) _exit(2);
    wav->tone(440);
    clock.delay_ms(100);
    wav->silence();  // 4800 samples and their sizes written
    // The next piece's sound is written, its sizes not yet: 301 samples and a byte.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const std::vector<uint8_t> more(603, 0x11);
    if (pwrite(fd, more.data(), more.size(), 44 + 2 * 4800) != 603) _exit(3);
    raise(SIGKILL);
  };
  EXPECT_EXIT(killed_between_the_writes(), ::testing::KilledBySignal(SIGKILL), "");
  std::optional<tone_runs::Wav> w;
  for (int i = 0; i < 400; ++i) {  // the keeper acts as soon as the program is gone
    w = tone_runs::read_wav(path);
    if (w && w->file_size == w->data_size + 44) break;
    usleep(5'000);
  }
  ASSERT_TRUE(w);
  EXPECT_EQ(w->data_size, (4800 + 301) * 2);
  EXPECT_EQ(w->file_size, w->data_size + 44);
  EXPECT_EQ(w->riff_size, w->data_size + 36);

  {  // finished normally, then written to by someone else: the keeper stays out of it
    platform::VirtualClock clock;
    auto wav = platform::WavSpeaker::create(path, clock);
    ASSERT_TRUE(wav);
    wav->tone(440);
    clock.delay_ms(10);
  }
  std::ofstream(path, std::ios::app) << "xyz";
  usleep(50'000);
  w = tone_runs::read_wav(path);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->file_size, 44 + 480 * 2 + 3u);
}

// However the program ends during a delay, even by SIGKILL, the file holds the sound up
// to that moment, give or take one step: a delay writes as it goes.
TEST(WavSpeaker, DuringADelayTheFileFollowsTheClock) {
  const TempDir dir;
  const auto path = dir / "kept.wav";
  platform::VirtualClock clock;
  testing_support::ScriptKeyboard keys{clock};
  std::string why_not;
  auto wav = platform::WavSpeaker::create(path, clock, why_not);
  ASSERT_TRUE(wav);
  platform::Installation installed(clock, keys, *wav);
  std::vector<std::pair<int64_t, int64_t>> seen;  // (time, samples in the file)
  int64_t next_look = 0;
  const int id = clock.add_source({[&] { return next_look; },
                                   [&](int64_t t) {
                                     if (t < next_look) return;
                                     seen.emplace_back(t, tone_runs::read_wav(path)->data_size / 2);
                                     next_look = t + 130'000;
                                   }});
  dos::sound(440);
  dos::delay(1000);
  dos::nosound();
  dos::delay(700);
  clock.remove_source(id);
  ASSERT_GE(seen.size(), 12u);
  for (const auto& [t, samples] : seen) {
    EXPECT_LE(samples, t * kRate / 1'000'000) << "at " << t;
    EXPECT_GE(samples, (t - platform::WavSpeaker::kKeepUpStepUs) * kRate / 1'000'000) << "at " << t;
  }
}

#ifdef TUERGONG_HAVE_SDL2
TEST(AudioSpeaker, SdlDiskDriverGetsEveryToneOnTheSampleClockAfterOneLatency) {
  const TempDir dir;
  const auto path = dir / "disk.raw";
  Env env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", path.c_str());
  env.set("SDL_DISKAUDIODELAY", "0");
  platform::VirtualClock clock;
  {
    std::string why_not;
    auto audio = platform::open_audio_speaker(platform::sdl_audio_output(why_not), clock,
                                              platform::AudioPace::program, why_not);
    ASSERT_TRUE(audio) << why_not;
    clock.delay_ms(10);
    play_score(*audio, clock);
    clock.delay_ms(40);
  }
  // One latency for every tone: one and a half buffers of 6144 samples after the score's
  // time 0 at +10 ms, behind whatever silence SDL wrote while the device was still paused
  // after opening.
  constexpr int64_t kBuffer = 6144;
  const auto samples = tone_runs::read_raw(path);
  const auto runs = tone_runs::runs(samples);
  ASSERT_FALSE(runs.empty());
  const int64_t paused = runs[0].start - 3 * kBuffer / 2 - 10 * kMs;
  EXPECT_GE(paused, 0);
  EXPECT_EQ(paused % kBuffer, 0);
  expect_score(samples, runs[0].start);
}

// SDL2 is loaded when the audio output is first tried; a library that is not there gives
// a reason that names it, every time it is asked for.
TEST(AudioSpeaker, SoundLibraryIsLoadedAtRunTimeOrNamedWhenMissing) {
  std::string why_not;
  EXPECT_TRUE(platform::load_sdl(platform::kSdlLibrary, why_not)) << why_not;
  for (int attempt = 0; attempt < 2; ++attempt) {
    why_not.clear();
    EXPECT_FALSE(platform::load_sdl("libSDL2-missing.so.0", why_not));
    EXPECT_EQ(why_not, "libSDL2-missing.so.0 fehlt");
  }
  // A library without the audio functions is refused, not called.
  why_not.clear();
  EXPECT_FALSE(platform::load_sdl("libm.so.6", why_not));
  EXPECT_EQ(why_not, "libm.so.6 ohne SDL_InitSubSystem");
}

// TUERGONG_SOUND_ANSWER_MS sets the bound in whole milliseconds from 1 to 10000; anything
// else keeps the default.
TEST(AudioSpeaker, TheAnswerBoundTakesOnlyMillisecondsInItsRange) {
  const struct {
    const char* value;
    int bound;
  } cases[] = {
      {nullptr, platform::kAnswerBoundMs},
      {"", platform::kAnswerBoundMs},
      {"300", 300},
      {"1", 1},
      {"10000", 10000},
      {"0", platform::kAnswerBoundMs},
      {"10001", platform::kAnswerBoundMs},
      {"-5", platform::kAnswerBoundMs},
      {"300ms", platform::kAnswerBoundMs},
      {"zwei", platform::kAnswerBoundMs},
      {"99999999999999999999", platform::kAnswerBoundMs},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::answer_bound_from(c.value), c.bound) << (c.value ? c.value : "unset");
}

// A device whose open never returns (SDL's disk driver writing to a FIFO nobody reads) is
// given up after the bound a sound system has to answer, with a reason; the open that
// goes on later closes its device itself.
TEST(AudioSpeaker, ADeviceThatNeverOpensIsGivenUpAfterItsBound) {
  const TempDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Env env;
  env.set("SDL_AUDIODRIVER", "disk");
  env.set("SDL_DISKAUDIOFILE", fifo.c_str());
  env.set("TUERGONG_SOUND_ANSWER_MS", kShortBound);
  platform::VirtualClock clock;
  std::string why_not;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::open_audio_speaker(platform::sdl_audio_output(why_not), clock,
                                            platform::AudioPace::device, why_not));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(platform::answer_bound_ms()));
  EXPECT_LT(took, std::chrono::milliseconds(platform::answer_bound_ms() + 2000));
  EXPECT_EQ(why_not, "SDL: das Audiogerät antwortet nicht");
  // A reader lets the open finish; what it writes until it has closed again is drained.
  const auto old_pipe = signal(SIGPIPE, SIG_IGN);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  char buf[4096];
  for (int i = 0; i < 50; ++i) {
    while (read(reader, buf, sizeof buf) > 0) {
    }
    usleep(10'000);
  }
  close(reader);
  signal(SIGPIPE, old_pipe);
}

TEST(AudioSpeaker, NoDeviceGivesNoSpeakerAndAReasonAtOnce) {
  Env env;
  env.set("SDL_AUDIODRIVER", "no-such-driver");
  platform::VirtualClock clock;
  std::string why_not;
  EXPECT_FALSE(platform::open_audio_speaker(platform::sdl_audio_output(why_not), clock,
                                            platform::AudioPace::device, why_not));
  EXPECT_FALSE(why_not.empty());
}
#endif

namespace {

// A device that takes `buffer` samples whenever its own clock, running at `speed` times
// the program's, has played the previous ones; the program asks for tones at the times
// of `score` (ms). Returns what the device played.
std::vector<int16_t> play_on_device(ToneTimeline& tl, size_t buffer, double speed,
                                    const std::vector<Expected>& score) {
  std::vector<std::pair<int64_t, unsigned>> changes;
  for (const auto& e : score) {
    changes.push_back({e.start_ms * 1000, e.hz});
    changes.push_back({e.end_ms * 1000, 0});
  }
  std::vector<int16_t> out;
  size_t next = 0;
  int64_t last_render_us = 0;
  const int64_t end_us = changes.back().first + 1'000'000;
  for (int64_t t_us = 0; t_us < end_us; t_us += 100) {
    while (static_cast<double>(t_us) * speed * kRate / 1e6 >= static_cast<double>(tl.rendered())) {
      out.resize(out.size() + buffer);
      tl.render(out.data() + out.size() - buffer, buffer);
      last_render_us = t_us;
    }
    // As the speaker estimates it: the latest buffer's end, plus the time since.
    const auto since =
        static_cast<int64_t>(static_cast<double>(t_us - last_render_us) * speed * kRate / 1e6);
    const int64_t device_now =
        tl.rendered() + std::min<int64_t>(since, static_cast<int64_t>(buffer));
    for (; next < changes.size() && changes[next].first <= t_us; ++next)
      tl.post(changes[next].first, changes[next].second, device_now);
  }
  return out;
}

std::vector<Expected> long_score(int notes) {
  std::vector<Expected> s;
  for (int i = 0; i < notes; ++i)
    s.push_back({i * 400, i * 400 + 300, 200u + 10u * static_cast<unsigned>(i)});
  return s;
}

}  // namespace

TEST(ToneTimeline, KeepsEveryLengthExactWhateverTheBufferSize) {
  const auto score = long_score(10);
  for (size_t buffer : {64u, 480u, 1000u, 4096u}) {
    ToneTimeline tl(kRate, 3 * static_cast<int64_t>(buffer), ToneTimeline::Anchoring::adaptive);
    const auto runs = tone_runs::runs(play_on_device(tl, buffer, 1.0, score));
    ASSERT_EQ(runs.size(), score.size()) << buffer;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].start - runs[0].start, score[i].start_ms * kMs) << buffer << " tone " << i;
      EXPECT_EQ(runs[i].end - runs[i].start, 300 * kMs) << buffer << " tone " << i;
    }
    EXPECT_EQ(tl.reanchors(), 0) << buffer;
    // One constant latency: the first tone sounds that long after the device's position.
    EXPECT_GE(runs[0].start, tl.latency()) << buffer;
    EXPECT_LE(runs[0].start, tl.latency() + static_cast<int64_t>(buffer)) << buffer;
  }
}

TEST(ToneTimeline, ADeviceRunningFastMovesTheAnchorAndNeverPlaysAChangeEarly) {
  const auto score = long_score(30);
  ToneTimeline tl(kRate, 3 * 480, ToneTimeline::Anchoring::adaptive);
  const auto runs = tone_runs::runs(play_on_device(tl, 480, 1.01, score));  // 1 % fast
  ASSERT_EQ(runs.size(), score.size());
  EXPECT_GE(tl.reanchors(), 1);
  int changed_lengths = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    // A change cannot sound before the device was asked for it.
    EXPECT_GE(static_cast<double>(runs[i].start), score[i].start_ms * kMs * 1.01) << i;
    if (runs[i].end - runs[i].start != 300 * kMs) ++changed_lengths;
  }
  EXPECT_LE(changed_lengths, tl.reanchors());
}

TEST(ToneTimeline, ADeviceRunningSlowCatchesUpInASilenceOnly) {
  // Tones 300 ms long with a second of silence between them, for 39 s: the device falls
  // behind by more than its tolerance, and there are silences to catch up in.
  std::vector<Expected> score;
  for (int i = 0; i < 30; ++i)
    score.push_back({i * 1300, i * 1300 + 300, 200u + 10u * static_cast<unsigned>(i)});
  ToneTimeline tl(kRate, 3 * 480, ToneTimeline::Anchoring::adaptive);
  const auto runs = tone_runs::runs(play_on_device(tl, 480, 0.99, score));  // 1 % slow
  ASSERT_EQ(runs.size(), score.size());
  EXPECT_GE(tl.reanchors(), 1);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].end - runs[i].start, 300 * kMs) << i;
    // The latency never grows much beyond its tolerance.
    const double lag_ms = (runs[i].start / 0.99 - score[i].start_ms * kMs) / kMs;
    const int64_t bound = tl.latency() + tl.drift_tolerance() + 480;  // and one buffer
    EXPECT_LT(lag_ms, static_cast<double>(bound) / kMs + 5) << i;
  }
}

namespace {

// A sound server that holds `hold` samples ahead of what it plays, in real time with the
// program's clock, and takes back what follows a sample the timeline renders again. The
// program, as playback does: at every note's start it announces the notes of the next
// 2.5 s, then asks for each change at its time; `stop_after` notes it stops (announced
// changes dropped), and a note in `other_hz` is asked for at another pitch than announced.
struct AheadPlay {
  std::vector<int16_t> out;
  int rewrites = 0;
  int64_t earliest_rewrite_lead = INT64_MAX;  // the least a rewrite started ahead of the device
};
AheadPlay play_ahead(ToneTimeline& tl, int64_t hold, const std::vector<Expected>& score,
                     size_t stop_after, std::pair<size_t, unsigned> other_hz = {SIZE_MAX, 0}) {
  AheadPlay p;
  const int64_t end_us = score.back().end_ms * 1000 + 1'000'000;
  size_t note = 0;
  bool ends = false;  // the next change is the end of `note`
  bool stopped = false;
  for (int64_t t_us = 0; t_us < end_us; t_us += 100) {
    const int64_t playing = t_us * kRate / 1'000'000;
    const auto rewrote = [&](int64_t from) {
      if (from < 0) return;
      ++p.rewrites;
      p.earliest_rewrite_lead = std::min(p.earliest_rewrite_lead, from - playing);
      p.out.resize(static_cast<size_t>(from));
    };
    const auto render_ahead = [&] {
      while (tl.rendered() < playing + hold) {
        p.out.resize(static_cast<size_t>(tl.rendered()) + 480);
        tl.render(p.out.data() + p.out.size() - 480, 480);
      }
    };
    if (stopped || note >= score.size()) {
      render_ahead();
      continue;
    }
    const Expected& e = score[note];
    if (!ends && t_us == e.start_ms * 1000) {
      for (size_t i = note; i < score.size() && score[i].start_ms < e.start_ms + 2500; ++i) {
        rewrote(tl.expect(t_us, score[i].start_ms * 1000, score[i].hz, playing));
        rewrote(tl.expect(t_us, score[i].end_ms * 1000, 0, playing));
      }
      rewrote(tl.post(t_us, note == other_hz.first ? other_hz.second : e.hz, playing));
      ends = true;
    } else if (ends && t_us == e.end_ms * 1000) {
      rewrote(tl.post(t_us, 0, playing));
      ends = false;
      if (++note == stop_after) {
        rewrote(tl.drop_expected(t_us, playing));
        stopped = true;
      }
    }
    render_ahead();  // the stream opens with the melody's first announcement
  }
  return p;
}

}  // namespace

// Written ahead, a melody that plays as announced is never written again; a stop, or a
// change that is not the announced one, takes back only what follows it, and nothing
// announced after it sounds.
TEST(ToneTimeline, AnnouncedChangesAreWrittenAheadAndTakenBackOnlyWhereTheProgramGoesAnotherWay) {
  const auto score = long_score(12);  // 300 ms notes every 400 ms
  const int64_t hold = 72'000;        // 1.5 s
  const struct {
    const char* name;
    size_t stop_after;
    std::pair<size_t, unsigned> other_hz;
    size_t tones;
    int most_rewrites;
  } cases[] = {
      {"as announced", SIZE_MAX, {SIZE_MAX, 0}, 12, 0},
      {"stopped after the fifth note", 5, {SIZE_MAX, 0}, 5, 1},
      // The seventh note at another pitch: it, its end and the next announcement (which
      // finds nothing announced any more) are written again, not every change after it.
      {"another pitch for the seventh note", SIZE_MAX, {6, 1000}, 12, 4},
  };
  for (const auto& c : cases) {
    ToneTimeline tl(kRate, 200 * kMs, ToneTimeline::Anchoring::adaptive,
                    ToneTimeline::Ahead::rewrite);
    const AheadPlay p = play_ahead(tl, hold, score, c.stop_after, c.other_hz);
    const auto runs = tone_runs::runs(p.out);
    ASSERT_EQ(runs.size(), c.tones) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].start, 200 * kMs + score[i].start_ms * kMs) << c.name << " tone " << i;
      EXPECT_EQ(runs[i].end - runs[i].start, 300 * kMs) << c.name << " tone " << i;
      const unsigned hz = i == c.other_hz.first ? c.other_hz.second : score[i].hz;
      EXPECT_NEAR(tone_runs::fitted_hz(runs[i], kRate), hz, 1.0) << c.name << " tone " << i;
    }
    EXPECT_LE(p.rewrites, c.most_rewrites) << c.name;
    if (c.most_rewrites > 0) {
      EXPECT_GE(p.rewrites, 1) << c.name;
    }
    // Nothing is written again that the device has played.
    if (p.rewrites > 0) {
      EXPECT_GE(p.earliest_rewrite_lead, 0) << c.name;
    }
    EXPECT_EQ(tl.reanchors(), 0) << c.name;
  }
}

TEST(PcSpeaker, FindsTheInputDeviceByPathOrByItsNameInSysfs) {
  const TempDir dir;
  const fs::path root = dir.path;
  EXPECT_EQ(platform::find_pc_speaker_device(root.string()), "");
  for (const auto& [event, name] :
       {std::pair{"event2", "AT Translated Set 2 keyboard"}, {"event5", "PC Speaker"}}) {
    fs::create_directories(root / "sys/class/input" / event / "device");
    std::ofstream(root / "sys/class/input" / event / "device/name") << name << "\n";
  }
  EXPECT_EQ(platform::find_pc_speaker_device(root.string()), (root / "dev/input/event5").string());
  fs::create_directories(root / "dev/input/by-path");
  std::ofstream(root / "dev/input/by-path/platform-pcspkr-event-spkr");
  EXPECT_EQ(platform::find_pc_speaker_device(root.string()),
            (root / "dev/input/by-path/platform-pcspkr-event-spkr").string());
}

TEST(PcSpeaker, SendsOneSoundEventPerChangeAndSilenceAtTheEnd) {
  const TempDir dir;
  const auto path = dir / "events";
  {
    auto s = platform::pc_speaker_on_input_device(
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    s->tone(440);
    s->tone(987);
    s->silence();
    s->tone(130);
  }  // ended while sounding
  const auto bytes = tone_runs::file_bytes(path);
  ASSERT_EQ(bytes.size(), 5 * sizeof(input_event));
  std::vector<int> values;
  for (size_t i = 0; i < 5; ++i) {
    input_event ev{};
    std::memcpy(&ev, bytes.data() + i * sizeof ev, sizeof ev);
    EXPECT_EQ(ev.type, EV_SND);
    EXPECT_EQ(ev.code, SND_TONE);
    values.push_back(ev.value);
  }
  EXPECT_EQ(values, (std::vector<int>{440, 987, 0, 130, 0}));
}

TEST(SelectSpeaker, FollowsTuergongSoundAndNotesWhatDidNotWork) {
  const TempDir dir;
  const struct {
    std::string value;
    bool silent;
    const char* note_has;  // nullptr: no note
  } cases[] = {
      {"none", true, nullptr},
      {"wav:" + dir / "a.wav", false, nullptr},
      {"wav:" + dir / "missing/a.wav", true, "TUERGONG_SOUND=wav:"},
      {"wav:" + dir / "fifo", true, "fifo: keine gewöhnliche Datei"},  // never blocks
      {"wav:" + dir.path.string(), true, "keine gewöhnliche Datei"},
      {"laut", true, "TUERGONG_SOUND=laut"},
  };
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const auto& c : cases) {
    Env env;
    env.set("TUERGONG_SOUND", c.value.c_str());
    platform::VirtualClock clock;
    const auto choice = platform::select_speaker(clock);
    ASSERT_TRUE(choice.speaker) << c.value;
    EXPECT_EQ(dynamic_cast<platform::SilentSpeaker*>(choice.speaker.get()) != nullptr, c.silent)
        << c.value;
    if (c.note_has) {
      EXPECT_NE(choice.note.find(c.note_has), std::string::npos) << choice.note;
      EXPECT_NE(choice.note.find(": ohne Ton, TUERGONG_SOUND="), std::string::npos) << choice.note;
      EXPECT_EQ(choice.note.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(choice.note, "") << c.value;
    }
  }
}

#ifdef TUERGONG_HAVE_SDL2
TEST(SelectSpeaker, AutomaticChoiceTakesTheAudioDeviceFirst) {
  const TempDir dir;
  Env env;
  env.set("TUERGONG_SOUND", nullptr);
  env.set("SDL_AUDIODRIVER", "disk");
  const auto raw = dir / "auto.raw";
  env.set("SDL_DISKAUDIOFILE", raw.c_str());
  platform::VirtualClock clock;
  const auto choice = platform::select_speaker(clock);
  EXPECT_EQ(choice.note, "");
  ASSERT_TRUE(search_ends(*choice.speaker));
  EXPECT_EQ(choice.speaker->end_note(), "");  // found: no note after the end
}

// Without any sound device the search takes its time on a thread of its own: the choice
// is there at once, a tone asked for meanwhile is dropped, and the note comes after the
// end. SDL2, which found nothing, is unloaded again.
TEST(SelectSpeaker, TheSearchForADeviceNeverHoldsUpTheStart) {
  const TempDir dir;
  Env env;
  env.set("TUERGONG_SOUND", nullptr);
  env.set("PULSE_SERVER", nullptr);
  env.set("PULSE_RUNTIME_PATH", nullptr);
  env.set("XDG_RUNTIME_DIR", dir.path.c_str());  // no sound server there
  env.set("SDL_AUDIODRIVER", "no-such-driver");
  platform::VirtualClock clock;
  const auto choice = platform::select_speaker(clock);
  ASSERT_TRUE(choice.speaker);
  EXPECT_EQ(choice.note, "");
  choice.speaker->tone(800);  // never waits for the search
  choice.speaker->silence();
  ASSERT_TRUE(search_ends(*choice.speaker));
  if (platform::find_pc_speaker_device("").empty()) {
    EXPECT_NE(choice.speaker->end_note().find("keine Tonausgabe gefunden"), std::string::npos);
  }
  EXPECT_EQ(platform::loaded_sdl(platform::kSdlLibrary), nullptr);
  EXPECT_FALSE(maps_name("libSDL2")) << "SDL2 stays loaded although it found no device";
}

// With neither a sound server nor a sound card (nor a driver chosen for SDL2), SDL2 is not
// even tried, and the note after the end says what was missing.
TEST(SelectSpeaker, WithoutServerAndSoundCardTheNoteSaysSo) {
  std::error_code ec;
  if (fs::exists("/dev/snd", ec) || fs::exists("/dev/dsp", ec) ||
      !platform::find_pc_speaker_device("").empty())
    GTEST_SKIP() << "this machine has a sound card or a PC speaker";
  const TempDir dir;
  Env env;
  env.set("TUERGONG_SOUND", nullptr);
  env.set("PULSE_SERVER", nullptr);
  env.set("PULSE_RUNTIME_PATH", nullptr);
  env.set("SDL_AUDIODRIVER", nullptr);
  env.set("XDG_RUNTIME_DIR", dir.path.c_str());  // no sound server there
  platform::VirtualClock clock;
  const auto choice = platform::select_speaker(clock);
  ASSERT_TRUE(search_ends(*choice.speaker));
  EXPECT_NE(choice.speaker->end_note().find(
                "keine Tonausgabe gefunden (kein Sound-Server, kein Audiogerät, kein "
                "PC-Lautsprecher)."),
            std::string::npos)
      << choice.speaker->end_note();
}

// A sound server that takes the connection and never answers: the search gives up after
// its bound, and tries no other sound library (they would ask the same server).
TEST(SelectSpeaker, ASoundServerThatNeverAnswersIsGivenUpAfterItsBound) {
  const TempDir dir;
  fs::create_directories(dir / "pulse");
  const int listener = listening_socket(dir / "pulse/native");
  ASSERT_GE(listener, 0);
  Env env;
  env.set("TUERGONG_SOUND", nullptr);
  env.set("PULSE_SERVER", nullptr);
  env.set("PULSE_RUNTIME_PATH", nullptr);
  env.set("XDG_RUNTIME_DIR", dir.path.c_str());
  const auto client_conf = dir / "client.conf";
  std::ofstream(client_conf) << "autospawn = no\n";
  env.set("PULSE_CLIENTCONFIG", client_conf.c_str());
  env.set("TUERGONG_SOUND_ANSWER_MS", kShortBound);
  platform::VirtualClock clock;
  const auto started = std::chrono::steady_clock::now();
  const auto choice = platform::select_speaker(clock);
  choice.speaker->tone(800);
  choice.speaker->silence();
  EXPECT_FALSE(choice.speaker->ready()) << "the silent server answered";
  ASSERT_TRUE(search_ends(*choice.speaker));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(platform::answer_bound_ms()));
  if (platform::find_pc_speaker_device("").empty()) {
    EXPECT_NE(choice.speaker->end_note().find(
                  "keine Tonausgabe gefunden (der Sound-Server antwortet nicht"),
              std::string::npos)
        << choice.speaker->end_note();
  }
  close(listener);
}
#endif
