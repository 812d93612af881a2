// The melody as the editor's playback sounds it: each line waits 3 x r_ges ms, then
// sounds its note (or stays silent for a rest) for zeit x r_ges ms.
#pragma once
#include <cstdint>
#include <vector>

#include "lid/melody.h"
#include "platform/sound/wav_render.h"

namespace lid {

// The tempo the playback uses: r_ges, brought into 1 to 255 as the editor's playback does.
int16_t playback_tempo(const Melody& m);

// The changes of the speaker, from the first line's gap on (time 0), and the end.
struct Score {
  std::vector<platform::ToneChange> changes;
  int64_t end_us = 0;
};
Score score_of(const Melody& m);

// How long a playback lasts, in milliseconds.
int64_t duration_ms(const Melody& m);

// The WAV file (48 kHz, mono, 16 bit) that the editor's wav: output records when the
// melody is played: from the first line's note (the recording starts with the first
// change of the speaker) to the end of the last line.
std::vector<uint8_t> write_wav(const Melody& m);
// The same file handed to `out` in pieces; false when `out` refused one.
bool write_wav(const Melody& m, const platform::ByteSink& out);

}  // namespace lid
