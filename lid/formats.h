// The formats, one row each: names and extensions, reader, writer, what the tool says of
// them; and reading or writing a melody in any of them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lid/lilypond.h"
#include "lid/melody.h"
#include "lid/midi.h"
#include "platform/sound/wav_render.h"

namespace lid {

enum class Format { lid, txt, rtttl, mid, abc, wav, ly, pdf, png };

// How a reader chooses inside a file: a MIDI voice; a ringtone or ABC tune by name.
struct ReadOptions {
  MidiChoice midi;
  std::optional<std::string> name;
};

// What a writer is given besides the melody: the name, where the format has a place for
// one, and the time signature of sheet music.
struct WriteOptions {
  std::string_view title;
  Metre metre;
};

using Reader = ReadResult (*)(std::span<const uint8_t> bytes, const ReadOptions& options);
// Hands the format's bytes to `out`; false when `out` refused a piece.
using Writer = bool (*)(const Melody& m, const WriteOptions& options,
                        const platform::ByteSink& out);
// The voices of a file, for `spuren`.
using VoiceLister = VoiceList (*)(std::span<const uint8_t> bytes, const ReadOptions& options);

// All that a format is to the converter. A new format is a new row (and its reader or
// writer in a file of its own).
struct FormatRow {
  Format format;
  // Its names, which are also its file extensions; the first is the one shown.
  std::array<std::string_view, 3> names;
  std::string_view label;  // the format in a sentence: "MIDI" ("Stimmen haben nur MIDI-…")
  std::string_view about;  // the help's words for it: "Melodiedatei des Editors"
  Reader read = nullptr;   // none: only written
  Writer write = nullptr;  // none: only read, or engraved
  std::optional<Engraving> engraved =
      std::nullopt;              // sheet music that lilypond makes from the ly text
  VoiceLister voices = nullptr;  // none: the format has no voices to list

  bool reads() const { return read != nullptr; }
  bool writes() const { return write != nullptr || engraved.has_value(); }
};

std::span<const FormatRow> format_table();
const FormatRow& row_of(Format f);

// "lid", ".LID", "mid", "midi" or "kar": the format of that name or extension.
std::optional<Format> format_named(std::string_view name);
// The format of a path by its extension.
std::optional<Format> format_of_path(std::string_view path);
std::string_view extension_of(Format f);
bool readable(Format f);

// Refused for a format that is only written.
ReadResult read_melody(Format f, std::span<const uint8_t> bytes, const ReadOptions& options = {});

// The bytes of a written format (all but pdf and png, which lilypond makes from the ly).
// `title` names the melody where the format has a place for a name.
// `metre` is the time signature of the sheet music.
std::vector<uint8_t> write_melody(Format f, const Melody& m, std::string_view title,
                                  const Metre& metre = {});
// The same bytes handed to `out`: a WAV file, megabytes long, in pieces of 64 kB, the
// others in one. False when `out` refused a piece.
bool write_melody(Format f, const Melody& m, std::string_view title, const platform::ByteSink& out,
                  const Metre& metre = {});

// The checked reader of the editor's melody files, with a warning above its line limit.
ReadResult read_lid(std::span<const uint8_t> bytes);

}  // namespace lid
