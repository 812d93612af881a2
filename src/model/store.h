// The melody store: the melody being edited and the editor's shared state. Fixed-size
// globals, all zero when the program starts; nothing is allocated for the melody.
#pragma once
#include <array>
#include <cstdint>

#include "model/fixed_string.h"

namespace model {

inline constexpr int kLineSlots = 255;      // room in the line arrays
inline constexpr int16_t kZmaxLimit = 253;  // highest zmax any writer may leave (end-marker slot)
// The line limit the melody reset sets (notenanz): Enter and Ins add no line beyond
// zmax = kLineLimit, so the editor makes melodies of at most kLineLimit + 1 lines.
inline constexpr int16_t kLineLimit = 224;
// The tempo r_ges the editor keeps, and the only one taken from a file or from the gong:
// 0 would make every note silent, and a tempo byte of 0xC0 in a store block reads to
// the gong as its read request.
inline constexpr int16_t kFastestTempo = 1, kSlowestTempo = 50;
inline constexpr bool valid_tempo(int r_ges) {
  return r_ges >= kFastestTempo && r_ges <= kSlowestTempo;
}

extern std::array<uint8_t, kLineSlots> no;  // note index of each line
extern std::array<uint8_t, kLineSlots> la;  // length index of each line
extern int16_t z;                           // current line, 0-based
extern int16_t zmax;                        // last line; the melody has zmax + 1 lines
extern int8_t n;                            // working copy of a note index
extern int8_t l;                            // working copy of a length index
extern int16_t r_ges;                       // tempo: milliseconds per duration unit
extern int16_t notenanz;                    // line limit for Enter and Ins: kLineLimit
extern uint8_t neu;           // 0 until the editor screen was left through a sub-program
extern FixedString<80> rest;  // name of the melody's source; empty when there is none
extern uint8_t co;            // chosen COM port as an ASCII digit, '1' to '4'
extern std::array<uint8_t, kLineSlots> h1;  // work copies for insert and delete
extern std::array<uint8_t, kLineSlots> h2;
extern int16_t zh;   // line walked by the note window; source index of the copies
extern int16_t zh1;  // target index of the copies; line current when playback began

// The one-time melody reset: one line "Fis  " "1/4   " at the tempo shown as 0.
void melody_reset();

// Puts every field back to zero, as at program start (used when a run begins).
void store_clear();

}  // namespace model
