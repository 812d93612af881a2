/*
 * Turns ABC text into MIDI by running the external program abc2midi in a temporary folder, then
 * hands the bytes to read_midi. The text is scanned for its tunes first, so a text without tunes
 * or an unknown name is answered before the program is even looked for. The file written for
 * abc2midi holds the whole text; the chosen tune's X: number goes along as an argument. Failures
 * travel in the error string of AbcMidi, which read_abc turns into a refusal.
 */
#include "lid/abc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "lid/program.h"

namespace lid {
namespace {

struct Tune {
  std::string number;  // of its X: field
  std::string title;   // its first T: field
};

std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(" \t\r") - a + 1));
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file's lines, each with the field it starts with ('X' for "X:1"), or 0.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  // On a last line without a newline, find gives npos, which min turns into the end of the text;
  // pos then lies one past it and the loop stops. A newline at the very end starts no further
  // empty line.
  for (size_t pos = 0; pos < text.size();) {
    const size_t nl = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, nl - pos);
    // The letter test keeps a line of music that opens with a repeat, "|:", from passing as a
    // field.
    const bool field =
        line.size() >= 2 && line[1] == ':' && std::isalpha(static_cast<unsigned char>(line[0]));
    each(line, field ? line[0] : '\0');
    pos = nl + 1;
  }
}

std::vector<Tune> tunes_of(std::string_view text) {
  std::vector<Tune> tunes;
  for_each_line(text, [&](std::string_view line, char field) {
    if (field == 'X') tunes.push_back({trimmed(line.substr(2)), ""});
    // A T: line before the first X: belongs to no tune and is passed over; later titles of a tune
    // don't replace its first.
    if (field == 'T' && !tunes.empty() && tunes.back().title.empty())
      tunes.back().title = trimmed(line.substr(2));
  });
  return tunes;
}

// The tune a --name means: its X: number, its title, or a part of its title.
const Tune* tune_named(const std::vector<Tune>& tunes, const std::string& name) {
  const std::string wanted = lowered(trimmed(name));
  // Exact matches are tried over all tunes first: "reel" finds the tune titled "Reel" even when
  // "Reel in D" stands before it.
  for (const Tune& t : tunes)
    if (t.number == wanted || lowered(t.title) == wanted) return &t;
  // An empty name is kept out here because find would locate it in every title.
  for (const Tune& t : tunes)
    if (!wanted.empty() && lowered(t.title).find(wanted) != std::string::npos) return &t;
  return nullptr;
}

std::string label(const Tune& t) { return "X:" + t.number + " „" + t.title + "“"; }

// The tune with the accompaniment switched off after every key line (the end of a
// header, or a change of key in the body): no guitar chords, no drums.
std::string without_accompaniment(std::string_view text) {
  std::string out;
  for_each_line(text, [&](std::string_view line, char field) {
    out.append(line);
    out += '\n';
    if (field == 'K') out += "%%MIDI gchordoff\n%%MIDI drumoff\n";
  });
  return out;
}

}  // namespace

AbcMidi abc_to_midi(std::string_view text, const std::optional<std::string>& name) {
  AbcMidi out;
  const std::vector<Tune> tunes = tunes_of(text);
  if (tunes.empty()) {
    out.error = "kein Stück: ein ABC-Stück beginnt mit einer Zeile X:";
    return out;
  }
  const Tune* tune = &tunes.front();
  if (name && !(tune = tune_named(tunes, *name))) {
    std::string all;
    for (const Tune& t : tunes) all += (all.empty() ? "" : ", ") + label(t);
    out.error = "kein Stück „" + *name + "“; die Datei hält " + all;
    return out;
  }
  const auto program = on_path("abc2midi");
  if (!program) {
    out.error =
        "ABC wird über abc2midi gelesen, das nicht installiert ist (Debian-Paket „abcmidi“)";
    return out;
  }
  const TempFolder dir;
  if (!dir.made()) {
    out.error = "kein temporärer Ordner für abc2midi (TMPDIR prüfen)";
    return out;
  }
  const auto abc = dir.path() / "stueck.abc", mid = dir.path() / "stueck.mid";
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before abc2midi opens it.
  std::ofstream(abc, std::ios::binary) << without_accompaniment(text);
  const std::string log = (dir.path() / "abc2midi.log").string();
  const bool ran = run_program(
      {*program, abc.string(), tune->number, "-o", mid.string(), "-NGUI", "-silent"}, log);
  const std::string bytes = read_all(mid);
  // A run that succeeded but left no MIDI bytes counts as a failure too.
  if (!ran || bytes.empty()) {
    out.error = "abc2midi hat " + label(*tune) + " nicht umgesetzt:\n" + read_all(log);
    return out;
  }
  out.midi.assign(bytes.begin(), bytes.end());
  if (tunes.size() > 1 && !name)
    out.note = "die Datei hält " + std::to_string(tunes.size()) + " Stücke; gelesen " +
               label(*tune) + " (--name wählt ein anderes)";
  return out;
}

ReadResult read_abc(std::string_view text, const MidiChoice& choice,
                    const std::optional<std::string>& name) {
  const AbcMidi abc = abc_to_midi(text, name);
  if (!abc.error.empty()) return refused(0, 0, abc.error);
  ReadResult r = read_midi(abc.midi, choice);
  if (r.melody && !abc.note.empty()) r.warnings.insert(r.warnings.begin(), {0, 0, abc.note});
  return r;
}

}  // namespace lid
