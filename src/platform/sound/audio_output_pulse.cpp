#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/audio_output.h"
#include "platform/sound/loaded_library.h"
#include "platform/sound/pulse_library.h"

namespace platform {

struct PulseApi {
  decltype(&pa_threaded_mainloop_new) mainloop_new;
  decltype(&pa_threaded_mainloop_free) mainloop_free;
  decltype(&pa_threaded_mainloop_start) mainloop_start;
  decltype(&pa_threaded_mainloop_stop) mainloop_stop;
  decltype(&pa_threaded_mainloop_lock) mainloop_lock;
  decltype(&pa_threaded_mainloop_unlock) mainloop_unlock;
  decltype(&pa_threaded_mainloop_wait) mainloop_wait;
  decltype(&pa_threaded_mainloop_signal) mainloop_signal;
  decltype(&pa_threaded_mainloop_get_api) mainloop_get_api;
  decltype(&pa_context_new) context_new;
  decltype(&pa_context_set_state_callback) context_set_state_callback;
  decltype(&pa_context_connect) context_connect;
  decltype(&pa_context_get_state) context_get_state;
  decltype(&pa_context_errno) context_errno;
  decltype(&pa_context_disconnect) context_disconnect;
  decltype(&pa_context_unref) context_unref;
  decltype(&pa_strerror) strerror;
  decltype(&pa_stream_new) stream_new;
  decltype(&pa_stream_set_state_callback) stream_set_state_callback;
  decltype(&pa_stream_set_write_callback) stream_set_write_callback;
  decltype(&pa_stream_connect_playback) stream_connect_playback;
  decltype(&pa_stream_get_state) stream_get_state;
  decltype(&pa_stream_get_buffer_attr) stream_get_buffer_attr;
  decltype(&pa_stream_get_timing_info) stream_get_timing_info;
  decltype(&pa_stream_write) stream_write;
  decltype(&pa_stream_disconnect) stream_disconnect;
  decltype(&pa_stream_unref) stream_unref;
};

namespace {

int64_t host_now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// What the server is asked to hold ahead of what it plays, and the least it asks for at a
// time. While a melody plays it asks for more once a part of it has played, and each change
// is written over what followed it. The sink then runs with the difference less another
// request (1.5 s): it wakes up, and so asks, once in that time. (With 1.5 s held and 0.5 s
// asked for, the sink ran at 0.5 s, and the server worked three times as much as it does
// for paplay, which asks for 2 s and whose sink runs at nearly that.) Left to the server,
// the request was 20 ms where another client (a recorder) had asked for a short latency.
constexpr unsigned kWriteAheadMs = 2500;
constexpr unsigned kRequestMs = 500;

std::unique_ptr<PulseApi> open_pulse(const char* library, std::string& why_not) {
  LoadedLibrary library_found(library, why_not);
  auto api = std::make_unique<PulseApi>();
  auto find = [&](auto& fn, const char* name) { library_found.find(fn, name); };
  find(api->mainloop_new, "pa_threaded_mainloop_new");
  find(api->mainloop_free, "pa_threaded_mainloop_free");
  find(api->mainloop_start, "pa_threaded_mainloop_start");
  find(api->mainloop_stop, "pa_threaded_mainloop_stop");
  find(api->mainloop_lock, "pa_threaded_mainloop_lock");
  find(api->mainloop_unlock, "pa_threaded_mainloop_unlock");
  find(api->mainloop_wait, "pa_threaded_mainloop_wait");
  find(api->mainloop_signal, "pa_threaded_mainloop_signal");
  find(api->mainloop_get_api, "pa_threaded_mainloop_get_api");
  find(api->context_new, "pa_context_new");
  find(api->context_set_state_callback, "pa_context_set_state_callback");
  find(api->context_connect, "pa_context_connect");
  find(api->context_get_state, "pa_context_get_state");
  find(api->context_errno, "pa_context_errno");
  find(api->context_disconnect, "pa_context_disconnect");
  find(api->context_unref, "pa_context_unref");
  find(api->strerror, "pa_strerror");
  find(api->stream_new, "pa_stream_new");
  find(api->stream_set_state_callback, "pa_stream_set_state_callback");
  find(api->stream_set_write_callback, "pa_stream_set_write_callback");
  find(api->stream_connect_playback, "pa_stream_connect_playback");
  find(api->stream_get_state, "pa_stream_get_state");
  find(api->stream_get_buffer_attr, "pa_stream_get_buffer_attr");
  find(api->stream_get_timing_info, "pa_stream_get_timing_info");
  find(api->stream_write, "pa_stream_write");
  find(api->stream_disconnect, "pa_stream_disconnect");
  find(api->stream_unref, "pa_stream_unref");
  if (!library_found.complete()) return nullptr;
  return api;
}

// One thread (the library's mainloop) runs the connection to the server and asks for
// samples; every call here holds its lock, and the callbacks run with it held.
class PulseOutput final : public AudioOutput {
 public:
  explicit PulseOutput(const PulseApi& pa) : pa_(pa) {}
  ~PulseOutput() override;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  bool connect(std::string& why_not, bool& server_hung);
  bool open(unsigned rate, unsigned samples, Fill fill, void* self, Format& have,
            bool wait_until_ready, std::string& why_not) override;
  void start() override;
  void change(const Change& change) override;
  int64_t playing() override;
  void close() override;

 private:
  class Locked {
   public:
    explicit Locked(const PulseOutput& o) : o_(o) { o_.pa_.mainloop_lock(o_.mainloop_); }
    ~Locked() { o_.pa_.mainloop_unlock(o_.mainloop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

   private:
    const PulseOutput& o_;
  };
  static void on_state(pa_context*, void* self) {
    auto* o = static_cast<PulseOutput*>(self);
    o->pa_.mainloop_signal(o->mainloop_, 0);
  }
  static void on_stream_state(pa_stream*, void* self) { on_state(nullptr, self); }
  static void on_write(pa_stream*, size_t bytes, void* self) {
    static_cast<PulseOutput*>(self)->write(bytes);
  }
  // Waits (the lock held) until done() or answer_bound_ms() have passed; false on the latter.
  template <typename Done>
  bool wait_bounded(Done done);
  static void on_timeout(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* o = static_cast<PulseOutput*>(self);
    o->timed_out_ = true;
    o->pa_.mainloop_signal(o->mainloop_, 0);
  }
  void write(size_t bytes);
  // n samples from the stream's sample `from` on (the end of what was written, or earlier
  // to write it again).
  void write_from(int64_t from, size_t n);
  int64_t playing_locked() const;
  void drop_stream();
  std::string error() const { return pa_.strerror(pa_.context_errno(context_)); }

  const PulseApi& pa_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Fill fill_ = nullptr;
  void* self_ = nullptr;
  std::vector<int16_t> buffer_;
  unsigned rate_ = 0;
  int64_t written_ = 0;    // samples written to the stream
  int64_t held_ = 0;       // what the server holds once a request is answered
  int64_t requested_ = 0;  // what it asked for last: about what its sink reads until the next
  int64_t last_request_us_ = 0;
  int64_t read_at_request_ = 0;  // where it read then
  int64_t before_fills_ = 0;     // of them, the silence written before start()
  bool started_ = false;
  bool timed_out_ = false;
};

template <typename Done>
bool PulseOutput::wait_bounded(Done done) {
  timeval deadline{};
  gettimeofday(&deadline, nullptr);
  const int bound_ms = answer_bound_ms();
  deadline.tv_sec += bound_ms / 1000;
  deadline.tv_usec += static_cast<suseconds_t>(bound_ms % 1000) * 1000;
  if (deadline.tv_usec >= 1'000'000) {
    deadline.tv_sec += 1;
    deadline.tv_usec -= 1'000'000;
  }
  pa_mainloop_api* api = pa_.mainloop_get_api(mainloop_);
  timed_out_ = false;
  pa_time_event* timer = api->time_new(api, &deadline, on_timeout, this);
  while (!done() && !timed_out_) pa_.mainloop_wait(mainloop_);
  if (timer) api->time_free(timer);
  return !timed_out_ || done();
}

bool PulseOutput::connect(std::string& why_not, bool& server_hung) {
  StderrHushed hushed;
  SignalsStayOnThisThread signals;  // inherited by the mainloop's thread
  mainloop_ = pa_.mainloop_new();
  if (!mainloop_) {
    why_not = "PulseAudio: kein Hauptschleifen-Thread";
    return false;
  }
  context_ = pa_.context_new(pa_.mainloop_get_api(mainloop_), "tuergong");
  if (!context_) {
    why_not = "PulseAudio: keine Verbindung möglich";
    return false;
  }
  pa_.context_set_state_callback(context_, on_state, this);
  // Never starts a server of its own: where none runs, SDL2 is tried.
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_.mainloop_start(mainloop_) < 0) {
    why_not = "PulseAudio: " + error();
    return false;
  }
  Locked lock(*this);
  const bool answered = wait_bounded([&] {
    const pa_context_state_t state = pa_.context_get_state(context_);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!answered) {
    server_hung = true;
    why_not = "PulseAudio: der Server antwortet nicht";
    return false;
  }
  if (pa_.context_get_state(context_) == PA_CONTEXT_READY) return true;
  why_not = "PulseAudio: " + error();
  return false;
}

PulseOutput::~PulseOutput() {
  if (!mainloop_) return;
  if (stream_) close();
  pa_.mainloop_stop(mainloop_);
  if (context_) {
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
  }
  pa_.mainloop_free(mainloop_);
}

bool PulseOutput::open(unsigned rate, unsigned samples, Fill fill, void* self, Format& have,
                       bool wait_until_ready, std::string& why_not) {
  Locked lock(*this);
  fill_ = fill;
  self_ = self;
  rate_ = rate;
  written_ = 0;
  before_fills_ = 0;
  last_request_us_ = 0;
  const pa_sample_spec format{PA_SAMPLE_S16NE, rate, 1};
  stream_ = pa_.stream_new(context_, "Melodie", &format, nullptr);
  if (!stream_) {
    why_not = "PulseAudio: " + error();
    return false;
  }
  pa_.stream_set_state_callback(stream_, on_stream_state, this);
  pa_.stream_set_write_callback(stream_, on_write, this);
  started_ = false;
  // The server keeps the write-ahead and asks for a part of it at a time. Left to adjust
  // the sink's latency to that (as SDL lets it), the server woke up several times more
  // often while a melody played, and a new stream sounded only after up to a second, so
  // that it also stayed open that much longer after its last tone. Where the device
  // plays comes from the server's timing, interpolated between its updates.
  const auto ahead = static_cast<uint32_t>(uint64_t{rate} * kWriteAheadMs / 1000);
  // A request (or a change written again) goes to the server in one write: in parts of
  // one fill each, the server answered each part as it played it (a release), and the
  // mainloop's thread woke eight times a second for them.
  buffer_.assign(std::max<size_t>(samples, ahead), 0);
  const auto request = static_cast<uint32_t>(uint64_t{rate} * kRequestMs / 1000);
  const uint32_t bytes = ahead * sizeof(int16_t);
  const uint32_t server_chooses = static_cast<uint32_t>(-1);
  const pa_buffer_attr attr{server_chooses, bytes, server_chooses,
                            static_cast<uint32_t>(request * sizeof(int16_t)), server_chooses};
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_.stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    why_not = "PulseAudio: " + error();
    drop_stream();
    return false;
  }
  have.rate = rate;
  have.samples = samples;
  have.held = ahead;
  have.rewrites = true;
  held_ = ahead;
  if (!wait_until_ready) return true;  // the write callback comes once the stream is set up
  const bool answered = wait_bounded([&] {
    const pa_stream_state_t state = pa_.stream_get_state(stream_);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!answered || pa_.stream_get_state(stream_) != PA_STREAM_READY) {
    why_not = answered ? "PulseAudio: " + error() : "PulseAudio: der Server antwortet nicht";
    pa_.stream_disconnect(stream_);
    drop_stream();
    return false;
  }
  // The server may have chosen another buffer.
  const pa_buffer_attr* got = pa_.stream_get_buffer_attr(stream_);
  if (got) {
    have.held = got->tlength / sizeof(int16_t);
    held_ = have.held;
  }
  return true;
}

// The server asks for samples as soon as the stream is there, on the mainloop's thread
// (a write from another thread would wait for that thread's next wake-up): silence until
// the speaker is ready for them.
void PulseOutput::start() {
  Locked lock(*this);
  started_ = true;
}

void PulseOutput::write(size_t bytes) {
  requested_ = static_cast<int64_t>(bytes / sizeof(int16_t));
  write_from(written_, bytes / sizeof(int16_t));
  last_request_us_ = host_now_us();
  read_at_request_ = written_ - held_;
}

void PulseOutput::write_from(int64_t from, size_t n) {
  // The first chunk goes to `from`; the server drops what it held from there on.
  auto seek = from == written_ ? PA_SEEK_RELATIVE : PA_SEEK_ABSOLUTE;
  int64_t offset = seek == PA_SEEK_ABSOLUTE ? from * static_cast<int64_t>(sizeof(int16_t)) : 0;
  written_ = from;
  while (n > 0) {
    const size_t chunk = std::min(n, buffer_.size());
    if (started_) {
      fill_(self_, buffer_.data(), chunk);
    } else {
      std::fill_n(buffer_.begin(), chunk, 0);
      before_fills_ += static_cast<int64_t>(chunk);
    }
    pa_.stream_write(stream_, buffer_.data(), chunk * sizeof(int16_t), nullptr, offset, seek);
    seek = PA_SEEK_RELATIVE;
    offset = 0;
    written_ += static_cast<int64_t>(chunk);
    n -= chunk;
  }
}

// The server's playing position, in samples of the fills: a request leaves it holding its
// whole buffer once answered, and it reads on in real time until the next; the sink plays
// what it read its own latency later. (The library's interpolated time stood still for a
// second at a time against a sink that was playing.)
int64_t PulseOutput::playing_locked() const {
  if (!stream_ || !started_ || last_request_us_ == 0) return -1;
  const pa_timing_info* timing = pa_.stream_get_timing_info(stream_);
  const int64_t sink_samples =
      timing ? static_cast<int64_t>(timing->sink_usec * rate_ / 1'000'000) : 0;
  const int64_t since = static_cast<int64_t>((host_now_us() - last_request_us_) *
                                             static_cast<int64_t>(rate_) / 1'000'000);
  const int64_t read = read_at_request_ + std::clamp<int64_t>(since, 0, requested_);
  return std::max<int64_t>(0, read - sink_samples - before_fills_);
}

int64_t PulseOutput::playing() {
  Locked lock(*this);
  return playing_locked();
}

void PulseOutput::change(const Change& change) {
  Locked lock(*this);
  const int64_t from = change(playing_locked());
  if (from < 0 || !stream_ || !started_) return;
  const int64_t at = before_fills_ + from;
  if (at < written_) write_from(at, static_cast<size_t>(written_ - at));
}

void PulseOutput::close() {
  Locked lock(*this);
  pa_.stream_disconnect(stream_);
  drop_stream();
}

void PulseOutput::drop_stream() {
  pa_.stream_set_write_callback(stream_, nullptr, nullptr);
  pa_.stream_set_state_callback(stream_, nullptr, nullptr);
  pa_.stream_unref(stream_);
  stream_ = nullptr;
}

// Loaded once and kept.
LoadedLibraries<PulseApi>& loaded() { return LoadedLibraries<PulseApi>::instance(); }

// Whether a server listens on the local socket where clients find it. Loading the client
// library and the ~30 libraries it needs costs a few MB that stay, so it is loaded only
// when there is a server to speak to (or one is named in PULSE_SERVER).
bool server_may_answer() {
  if (const char* named = std::getenv("PULSE_SERVER"); named && *named) return true;
  std::string path;
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime)
    path = std::string(runtime) + "/native";
  else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
    path = std::string(xdg) + "/pulse/native";
  else
    return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

const PulseApi* load_pulse(const char* library, std::string& why_not) {
  std::lock_guard lock(loaded().mutex);
  auto [it, first] = loaded().by_name.try_emplace(library);
  if (first) it->second.api = open_pulse(library, it->second.why_not);
  if (!it->second.api) why_not = it->second.why_not;
  return it->second.api.get();
}

std::unique_ptr<AudioOutput> pulse_audio_output(std::string& why_not, bool& server_hung) {
  if (!server_may_answer()) {
    why_not = "kein PulseAudio-Server";
    return nullptr;
  }
  const PulseApi* pa = load_pulse(kPulseLibrary, why_not);
  if (!pa) return nullptr;
  auto output = std::make_unique<PulseOutput>(*pa);
  if (!output->connect(why_not, server_hung)) return nullptr;
  return output;
}

}  // namespace platform
