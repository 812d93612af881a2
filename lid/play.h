// Playing a melody through the editor's sound outputs (TUERGONG_SOUND) with one status
// line that follows the line being played; Ctrl+C stops it.
#pragma once
#include "lid/melody.h"

namespace lid {

// 0 when the melody was played to its end, 130 when Ctrl+C stopped it.
int play(const Melody& m);

}  // namespace lid
