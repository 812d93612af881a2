// ABC tunes (the folk-music world's text notation), read through abc2midi (Debian package
// abcmidi) into MIDI and from there like any MIDI file: its guitar chords and drums off,
// the tune chosen by its X: number or its title, the first otherwise.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lid/melody.h"
#include "lid/midi.h"

namespace lid {

// The tune as abc2midi's MIDI file, or why not.
struct AbcMidi {
  std::vector<uint8_t> midi;
  std::string error;
  std::string note;         // which of several tunes was taken
  double upbeat_units = 0;  // a first bar shorter than the metre's, in duration units
};
AbcMidi abc_to_midi(std::string_view text, const std::optional<std::string>& name);

ReadResult read_abc(std::string_view text, const MidiChoice& choice,
                    const std::optional<std::string>& name);

}  // namespace lid
