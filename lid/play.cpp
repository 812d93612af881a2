#include "lid/play.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "cli/exit_status.h"
#include "lid/sound.h"
#include "model/tables.h"
#include "platform/clock/real_clock.h"
#include "platform/sound/select.h"

namespace lid {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

constexpr unsigned kSliceMs = 40;  // how soon Ctrl+C is noticed during a long note

// Waits in slices so that Ctrl+C ends a long note at once; the slices chain on the
// clock's deadlines, so the whole wait lasts exactly ms.
bool wait_ms(platform::Clock& clock, unsigned ms) {
  while (ms > 0 && !g_stop) {
    const unsigned slice = std::min(ms, kSliceMs);
    clock.delay_ms(slice);
    ms -= slice;
  }
  return g_stop == 0;
}

void show(bool terminal, size_t line, size_t lines, const Melody& m) {
  const std::string text = std::to_string(line + 1) + "/" + std::to_string(lines) + "  " +
                           note_name(m.no[line]) + " " + length_name(m.la[line]);
  if (terminal) {
    std::fprintf(stdout, "\r%s\033[K", text.c_str());
  } else {
    std::fprintf(stdout, "%s\n", text.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int play(const Melody& m) {
  platform::RealClock clock;
  auto choice = platform::select_speaker(clock);
  if (!choice.note.empty()) std::fprintf(stderr, "%s\n", choice.note.c_str());
  platform::Speaker& speaker = *choice.speaker;

  struct sigaction stop {
  }, old_int{}, old_term{};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  g_stop = 0;
  sigaction(SIGINT, &stop, &old_int);
  sigaction(SIGTERM, &stop, &old_term);

  const bool terminal = ::isatty(STDOUT_FILENO) != 0;
  const auto tempo = static_cast<unsigned>(playback_tempo(m));
  for (size_t i = 0; i < m.no.size() && !g_stop; ++i) {
    show(terminal, i, m.no.size(), m);
    if (!wait_ms(clock, kGap * tempo)) break;
    const auto hz = static_cast<unsigned>(model::ton_hz(m.no[i]));
    if (hz == 0) {
      speaker.silence();
    } else {
      speaker.tone(hz);
    }
    wait_ms(clock, static_cast<unsigned>(model::zeit_units(m.la[i])) * tempo);
    speaker.silence();
  }
  speaker.finish();
  if (terminal) std::fprintf(stdout, "\n");
  // Without a setting the output is found while playing; when none was, say so.
  if (const std::string found = choice.note.empty() ? speaker.end_note() : ""; !found.empty())
    std::fprintf(stderr, "%s\n", found.c_str());
  if (g_stop) std::fprintf(stderr, "abgebrochen\n");
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  return g_stop ? cli::kInterrupted : cli::kOk;
}

}  // namespace lid
