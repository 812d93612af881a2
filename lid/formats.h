// The formats by name and file extension, and reading or writing a melody in any of them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lid/melody.h"
#include "lid/midi.h"
#include "platform/sound/wav_render.h"

namespace lid {

enum class Format { lid, txt, rtttl, mid, abc, wav, ly, pdf, png };

// "lid", ".LID", "mid", "midi" or "kar": the format of that name or extension.
std::optional<Format> format_named(std::string_view name);
// The format of a path by its extension.
std::optional<Format> format_of_path(std::string_view path);
std::string_view extension_of(Format f);
bool readable(Format f);

// How a reader chooses inside a file: a MIDI voice; a ringtone or ABC tune by name.
struct ReadOptions {
  MidiChoice midi;
  std::optional<std::string> name;
};

ReadResult read_melody(Format f, std::span<const uint8_t> bytes, const ReadOptions& options = {});

// The bytes of a written format (all but pdf and png, which lilypond makes from the ly).
// `title` names the melody where the format has a place for a name.
// `sheet` is what the sheet music shows beyond the lines (time signature, upbeat, key).
std::vector<uint8_t> write_melody(Format f, const Melody& m, std::string_view title,
                                  const Sheet& sheet = {});
// The same bytes handed to `out`: a WAV file, megabytes long, in pieces of 64 kB, the
// others in one. False when `out` refused a piece.
bool write_melody(Format f, const Melody& m, std::string_view title, const platform::ByteSink& out,
                  const Sheet& sheet = {});

// The checked reader of the editor's melody files, with a warning above its line limit.
ReadResult read_lid(std::span<const uint8_t> bytes);

}  // namespace lid
