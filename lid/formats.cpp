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

struct Named {
  std::string_view name;
  Format format;
};
// A karaoke file (.kar) is MIDI with the lyrics as text events, which the reader passes by.
constexpr std::array<Named, 12> kNames = {{{"lid", Format::lid},
                                           {"txt", Format::txt},
                                           {"rtttl", Format::rtttl},
                                           {"rtx", Format::rtttl},
                                           {"mid", Format::mid},
                                           {"midi", Format::mid},
                                           {"kar", Format::mid},
                                           {"abc", Format::abc},
                                           {"wav", Format::wav},
                                           {"ly", Format::ly},
                                           {"pdf", Format::pdf},
                                           {"png", Format::png}}};

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }
std::string_view text_of(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

std::optional<Format> format_named(std::string_view name) {
  if (!name.empty() && name[0] == '.') name.remove_prefix(1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Named& n : kNames)
    if (n.name == lower) return n.format;
  return std::nullopt;
}

std::optional<Format> format_of_path(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return format_named(base.substr(dot + 1));
}

std::string_view extension_of(Format f) {
  for (const Named& n : kNames)
    if (n.format == f) return n.name;
  return "";
}

bool readable(Format f) {
  return f == Format::lid || f == Format::txt || f == Format::rtttl || f == Format::mid ||
         f == Format::abc;
}

ReadResult read_lid(std::span<const uint8_t> bytes) {
  auto m = files::melody_from_image(bytes);
  if (!m)
    return refused(0, 0,
                   "keine Melodiedatei, die der Editor lädt (Größe, Zeilenzahl, aktuelle Zeile, "
                   "Noten, Längen oder Tempo passen nicht)");
  ReadResult r;
  if (m->no.size() > static_cast<size_t>(kEditorLines))
    r.warnings.push_back({0, 0,
                          std::to_string(m->no.size()) + " Zeilen: der Editor lädt sie, "
                                                         "fügt aber keine Zeile mehr hinzu"});
  r.melody = std::move(m);
  return r;
}

ReadResult read_melody(Format f, std::span<const uint8_t> bytes, const ReadOptions& options) {
  switch (f) {
    case Format::lid:
      return read_lid(bytes);
    case Format::txt:
      return read_text(text_of(bytes));
    case Format::rtttl:
      return read_rtttl(text_of(bytes), options.name);
    case Format::mid:
      return read_midi(bytes, options.midi);
    case Format::abc:
      return read_abc(text_of(bytes), options.midi, options.name);
    default:
      return refused(0, 0, "dieses Format wird nur geschrieben");
  }
}

std::vector<uint8_t> write_melody(Format f, const Melody& m, std::string_view title,
                                  const Metre& metre) {
  switch (f) {
    case Format::lid:
      return files::image_of(m);
    case Format::txt:
      return bytes_of(write_text(m));
    case Format::rtttl:
      return bytes_of(write_rtttl(m, title));
    case Format::mid:
      return write_midi(m);
    case Format::wav:
      return write_wav(m);
    case Format::abc:
      return bytes_of(write_abc(m, title, metre));
    default:
      return bytes_of(write_lilypond(m, title, metre));
  }
}

bool write_melody(Format f, const Melody& m, std::string_view title, const platform::ByteSink& out,
                  const Metre& metre) {
  if (f == Format::wav) return write_wav(m, out);
  return out(write_melody(f, m, title, metre));
}

}  // namespace lid
