#include "lid/formats.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "lid/abc.h"
#include "lid/abc_writer.h"
#include "lid/lilypond.h"
#include "lid/rtttl.h"
#include "lid/sound.h"
#include "lid/text_form.h"

namespace lid {
namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
std::string_view text_of(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}
bool write_text_of(const std::string& text, const platform::ByteSink& out) {
  return out(bytes_of(text));
}

// A karaoke file (.kar) is MIDI with the lyrics as text events, which the reader passes by.
constexpr std::array<FormatRow, 9> kFormats = {{
    {.format = Format::lid,
     .names = {"lid"},
     .label = "Melodiedatei",
     .about = "Melodiedatei des Editors",
     .read = [](std::span<const uint8_t> b, const ReadOptions&) { return read_lid(b); },
     .write = [](const Melody& m, const WriteOptions&,
                 const platform::ByteSink& out) { return out(files::image_of(m)); }},
    {.format = Format::txt,
     .names = {"txt"},
     .label = "Textform",
     .about = "Textform",
     .read = [](std::span<const uint8_t> b, const ReadOptions&) { return read_text(text_of(b)); },
     .write = [](const Melody& m, const WriteOptions&,
                 const platform::ByteSink& out) { return write_text_of(write_text(m), out); }},
    {.format = Format::rtttl,
     .names = {"rtttl", "rtx"},
     .label = "RTTTL",
     .about = "Klingelton",
     .read = [](std::span<const uint8_t> b,
                const ReadOptions& o) { return read_rtttl(text_of(b), o.name); },
     .write =
         [](const Melody& m, const WriteOptions& o, const platform::ByteSink& out) {
           return write_text_of(write_rtttl(m, o.title), out);
         }},
    {.format = Format::mid,
     .names = {"mid", "midi", "kar"},
     .label = "MIDI",
     .about = "MIDI",
     .read = [](std::span<const uint8_t> b, const ReadOptions& o) { return read_midi(b, o.midi); },
     .write = [](const Melody& m, const WriteOptions&,
                 const platform::ByteSink& out) { return out(write_midi(m)); },
     .voices = [](std::span<const uint8_t> b, const ReadOptions&) { return list_voices(b); }},
    {.format = Format::abc,
     .names = {"abc"},
     .label = "ABC",
     .about = "ABC, gelesen über abc2midi",
     .read = [](std::span<const uint8_t> b,
                const ReadOptions& o) { return read_abc(text_of(b), o.midi, o.name); },
     .write =
         [](const Melody& m, const WriteOptions& o, const platform::ByteSink& out) {
           return write_text_of(write_abc(m, o.title, o.sheet), out);
         },
     .voices =
         [](std::span<const uint8_t> b, const ReadOptions& o) {
           const AbcMidi abc = abc_to_midi(text_of(b), o.name);
           if (abc.error.empty()) return list_voices(abc.midi);
           VoiceList refused;
           refused.error = abc.error;
           return refused;
         }},
    {.format = Format::wav,
     .names = {"wav"},
     .label = "WAV",
     .about = "Klang",
     .write = [](const Melody& m, const WriteOptions&,
                 const platform::ByteSink& out) { return write_wav(m, out); }},
    {.format = Format::ly,
     .names = {"ly"},
     .label = "LilyPond",
     .about = "Noten über LilyPond",
     .write =
         [](const Melody& m, const WriteOptions& o, const platform::ByteSink& out) {
           return write_text_of(write_lilypond(m, o.title, o.sheet), out);
         }},
    {.format = Format::pdf,
     .names = {"pdf"},
     .label = "PDF",
     .about = "Noten über LilyPond",
     .engraved = Engraving::pdf},
    {.format = Format::png,
     .names = {"png"},
     .label = "PNG",
     .about = "Noten über LilyPond",
     .engraved = Engraving::png},
}};

}  // namespace

std::span<const FormatRow> format_table() { return kFormats; }

const FormatRow& row_of(Format f) {
  return *std::find_if(kFormats.begin(), kFormats.end(),
                       [f](const FormatRow& r) { return r.format == f; });
}

std::optional<Format> format_named(std::string_view name) {
  if (!name.empty() && name[0] == '.') name.remove_prefix(1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.empty()) return std::nullopt;
  for (const FormatRow& r : kFormats)
    if (std::find(r.names.begin(), r.names.end(), lower) != r.names.end()) return r.format;
  return std::nullopt;
}

std::optional<Format> format_of_path(std::string_view path) {
  // The folders are cut off first, so that the dot in "a.b/tune" is not taken for the start of an
  // extension.
  const size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A dot in front, as in ".lid", marks a hidden file without an extension. For "tune." the
  // extension is empty, which matches no name.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return format_named(base.substr(dot + 1));
}

std::string_view extension_of(Format f) { return row_of(f).names[0]; }

bool readable(Format f) { return row_of(f).reads(); }

ReadResult read_lid(std::span<const uint8_t> bytes) {
  auto m = files::melody_from_image(bytes);
  if (!m)
    return refused(0, 0,
                   "keine Melodiedatei, die der Editor lädt (Größe, Zeilenzahl, aktuelle Zeile, "
                   "Noten, Längen oder Tempo passen nicht)");
  ReadResult r;
  // Too many lines are no reason to refuse the file: the melody is returned whole, with a warning.
  // The count is read before the melody is moved out.
  if (m->no.size() > static_cast<size_t>(kEditorLines))
    r.warnings.push_back({0, 0,
                          std::to_string(m->no.size()) + " Zeilen: der Editor lädt sie, "
                                                         "fügt aber keine Zeile mehr hinzu"});
  r.melody = std::move(m);
  return r;
}

ReadResult read_melody(Format f, std::span<const uint8_t> bytes, const ReadOptions& options) {
  const Reader read = row_of(f).read;
  if (!read) return refused(0, 0, "dieses Format wird nur geschrieben");
  return read(bytes, options);
}

std::vector<uint8_t> write_melody(Format f, const Melody& m, std::string_view title,
                                  const Sheet& sheet) {
  std::vector<uint8_t> bytes;
  write_melody(
      f, m, title,
      [&](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
      },
      sheet);
  return bytes;
}

bool write_melody(Format f, const Melody& m, std::string_view title, const platform::ByteSink& out,
                  const Sheet& sheet) {
  const Writer write = row_of(f).write;
  return write != nullptr && write(m, WriteOptions{title, sheet}, out);
}

}  // namespace lid
