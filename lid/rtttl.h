// RTTTL ringtones: "name:d=4,o=5,b=120:8c6,16d#,p,4a.". Octave 4 holds A = 440 Hz (the
// gong's middle octave). b, the quarter notes per minute, is written so that a player
// plays the melody as long as the gong, which sounds a gap of 3 x r_ges before every line;
// read, the tempo is the one that lasts as long as the ringtone.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "lid/melody.h"

namespace lid {

// The ringtone named `name` (any case), or the file's first.
ReadResult read_rtttl(std::string_view text, const std::optional<std::string>& name = {});
// The b a player needs to play the melody as long as the gong: 1500 / r_ges scaled by
// the notes' share of the gong's time (a melody of quarters at r_ges 16 gives 87).
int beat(const Melody& m);
// `name` goes before the first colon (colons and commas left out).
std::string write_rtttl(const Melody& m, std::string_view name);

}  // namespace lid
