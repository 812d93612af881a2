/*
 * Turns a melody into a timeline of speaker changes, from which the duration and both WAV forms
 * are taken, so that they agree. A quarter at r_ges 16 sounds from 48 ms, after its gap, to 688
 * ms.
 */
#include "lid/sound.h"

#include <algorithm>

#include "model/tables.h"

namespace lid {

int16_t playback_tempo(const Melody& m) { return std::clamp<int16_t>(m.r_ges, 1, 255); }

Score score_of(const Melody& m) {
  const int64_t tempo = playback_tempo(m);
  Score s;
  int64_t t_ms = 0;
  for (size_t i = 0; i < m.no.size(); ++i) {
    t_ms += kGap * tempo;
    const auto hz = static_cast<unsigned>(model::ton_hz(m.no[i]));  // whole Hz, as played
    s.changes.push_back({t_ms * 1000, hz});
    t_ms += model::zeit_units(m.la[i]) * tempo;
    // A rest has already set 0 Hz at its start and needs no second change.
    if (hz != 0) s.changes.push_back({t_ms * 1000, 0});
  }
  s.end_us = t_ms * 1000;
  return s;
}

int64_t duration_ms(const Melody& m) { return score_of(m).end_us / 1000; }

std::vector<uint8_t> write_wav(const Melody& m) {
  const Score s = score_of(m);
  return platform::render_wav(s.changes, s.end_us);
}

bool write_wav(const Melody& m, const platform::ByteSink& out) {
  const Score s = score_of(m);
  return platform::render_wav(s.changes, s.end_us, out);
}

}  // namespace lid
