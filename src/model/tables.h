// The note and length tables of the melody editor.
#pragma once
#include <array>
#include <cstdint>

namespace model {

inline constexpr int kNoteCount = 37;    // note index 0 (pause) to 36
inline constexpr int kLengthCount = 11;  // length index 0 to 9, and 10 as the empty end entry

// Note names, 5 visible characters: "H" is B natural, "is" a sharp, "_t" the low and
// "_h" the high octave.
inline constexpr std::array<const char*, kNoteCount> note = {
    "Pause", "C  _t", "Cis_t", "D  _t", "Dis_t", "E  _t", "F  _t", "Fis_t", "G  _t", "Gis_t",
    "A  _t", "Ais_t", "H  _t", "C    ", "Cis  ", "D    ", "Dis  ", "E    ", "F    ", "Fis  ",
    "G    ", "Gis  ", "A    ", "Ais  ", "H    ", "C  _h", "Cis_h", "D  _h", "Dis_h", "E  _h",
    "F  _h", "Fis_h", "G  _h", "Gis_h", "A  _h", "Ais_h", "H  _h"};

// Frequencies in Hz, equal temperament with A = 440 Hz at index 22; 0 for the pause.
inline constexpr std::array<float, kNoteCount> ton = {
    0.000f,   130.813f, 138.591f, 146.832f, 155.563f, 164.814f, 174.614f, 184.997f,
    195.998f, 207.652f, 220.000f, 233.082f, 246.942f, 261.626f, 277.183f, 293.665f,
    311.127f, 329.628f, 349.228f, 369.994f, 391.995f, 415.305f, 440.000f, 466.164f,
    493.883f, 523.252f, 554.366f, 587.330f, 622.254f, 659.256f, 698.456f, 739.988f,
    783.990f, 830.610f, 880.000f, 932.328f, 987.766f};

// Length names, 6 visible characters; "_V" marks a dotted note (even index).
inline constexpr std::array<const char*, kLengthCount> laenge = {
    "1   _V", "1     ", "1/2 _V", "1/2   ", "1/4 _V", "1/4   ",
    "1/8 _V", "1/8   ", "1/16_V", "1/16  ", ""};

// Duration units per length: a whole note is 160, a dotted one one and a half times that.
inline constexpr std::array<int16_t, kLengthCount> zeit = {240, 160, 120, 80, 60, 40,
                                                           30,  20,  15,  10, 0};

// Lookups that stay inside the tables for any index: an index from outside (a foreign
// file, the gong) shows as question marks and sounds as silence.
const char* note_name(int i);
const char* laenge_name(int i);
float ton_hz(int i);
int16_t zeit_units(int i);

}  // namespace model
