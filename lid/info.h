// The facts of a melody for the info table: lines, playing time, speed value, range and
// whether the gong and the editor take it as it is.
#pragma once
#include <string>
#include <vector>

#include "lid/melody.h"
#include "lid/midi.h"

namespace lid {

struct InfoRow {
  std::string file, lines, duration, speed, range, fits;
};

InfoRow info_of(const std::string& file, const Melody& m);
// The rows as a table with a heading, columns padded to their widest entry.
std::string info_table(const std::vector<InfoRow>& rows);

// The voices of a MIDI file, one row each, the one read by default marked, and why.
std::string voice_table(const VoiceList& list);

}  // namespace lid
