// Standard MIDI files. Written: type 0, one track, a square lead, one tick per duration
// unit at a tempo of r_ges ms per unit, so each line (the gap, then the note) falls on
// whole ticks and reads back exactly. Read: types 0 and 1 with their tempo map, one track
// or channel, reduced to one voice and fitted to the gong.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lid/melody.h"

namespace lid {

struct MidiChoice {
  std::optional<int> track;    // 1-based, in the order of the file's tracks
  std::optional<int> channel;  // 1 to 16
};

ReadResult read_midi(std::span<const uint8_t> bytes, const MidiChoice& choice = {});

// One voice of a file: the notes of one channel in one track.
struct VoiceInfo {
  int track = 0, channel = 0;  // from 1
  std::string name;            // the track's name, or empty
  std::string instrument;      // the General MIDI name of its first program, or empty
  int notes = 0;
  int low = 0, high = 0;  // MIDI keys
  double share = 0;       // of the file's length, the part in which it sounds
  bool taken = false;     // the voice read without --spur and --kanal
};
struct VoiceList {
  std::vector<VoiceInfo> voices;
  std::string why;    // why the taken one, as the reader says it
  std::string error;  // the file could not be read
};
VoiceList list_voices(std::span<const uint8_t> bytes);
std::vector<uint8_t> write_midi(const Melody& m);

}  // namespace lid
