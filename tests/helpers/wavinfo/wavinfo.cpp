// wavinfo FILE.wav  -> "wav ok|bad DATA_BYTES FILE_BYTES", then one line per tone:
//                      "tone START_MS END_MS HZ" (times from the file's start, 0.1 ms)
// wavinfo --raw FILE -> the tones of raw 48 kHz mono 16-bit samples (a recording)
#include <cstdio>
#include <string>

#include "support/tone_runs.h"

namespace {
void print_tones(const std::vector<int16_t>& samples) {
  for (const auto& r : tone_runs::runs(samples))
    std::printf("tone %.1f %.1f %.1f\n", r.start / 48.0, r.end / 48.0,
                tone_runs::fitted_hz(r, 48000));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--raw") {
    print_tones(tone_runs::read_raw(argv[2]));
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
    return 2;
  }
  const auto w = tone_runs::read_wav(argv[1]);
  if (!w) {
    std::printf("wav bad\n");
    return 1;
  }
  const bool ok = w->format == 1 && w->channels == 1 && w->bits == 16 && w->rate == 48000 &&
                  w->data_size + 44 == w->file_size && w->riff_size == w->data_size + 36;
  std::printf("wav %s %u %zu\n", ok ? "ok" : "bad", w->data_size, w->file_size);
  for (const auto& r : tone_runs::runs(w->samples))
    std::printf("tone %.1f %.1f %.0f\n", r.start / 48.0, r.end / 48.0,
                tone_runs::fitted_hz(r, 48000));
  return ok ? 0 : 1;
}
