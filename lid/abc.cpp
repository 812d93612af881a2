#include "lid/abc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lid/program.h"

namespace lid {
namespace {

struct Tune {
  std::string number;         // of its X: field
  std::string title;          // its first T: field
  size_t begin = 0, end = 0;  // its text, from the X: line on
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
    const auto at = static_cast<size_t>(line.data() - text.data());
    if (field == 'X') {
      if (!tunes.empty()) tunes.back().end = at;
      tunes.push_back({trimmed(line.substr(2)), "", at, text.size()});
    }
    if (field == 'T' && !tunes.empty() && tunes.back().title.empty())
      tunes.back().title = trimmed(line.substr(2));
  });
  return tunes;
}

// A fraction of a field, "3/4" or "1/8"; C is 4/4 and C| is 2/2.
std::optional<double> fraction(std::string_view value) {
  const std::string v = trimmed(value);
  if (v == "C") return 1.0;
  if (v == "C|") return 1.0;
  int a = 0, b = 0;
  if (std::sscanf(v.c_str(), "%d/%d", &a, &b) != 2 || a <= 0 || b <= 0) return std::nullopt;
  return static_cast<double>(a) / b;
}

// How long the first bar of a tune is from its first note on, in duration units (a whole
// note is 160), when that is shorter than the metre's bar: the upbeat. 0 when the first bar is
// whole or the tune cannot be read that far. Counted are notes, rests, chords and tuplets with
// their lengths; chord names, decorations, grace notes, ties and inline fields pass by.
double upbeat_of(std::string_view tune) {
  double bar = 1, unit = 0;
  bool body = false;
  std::string music;
  for_each_line(tune, [&](std::string_view line, char field) {
    if (!body) {
      if (field == 'M') bar = fraction(line.substr(2)).value_or(bar);
      if (field == 'L') unit = fraction(line.substr(2)).value_or(unit);
      if (field == 'K') body = true;
      return;
    }
    if (!field) music.append(line.substr(0, line.find('%'))).append(" ");
  });
  if (unit == 0) unit = bar < 0.75 ? 1.0 / 16 : 1.0 / 8;
  double total = 0, tuplet = 1;
  int tuplet_notes = 0;
  bool counted = false;
  auto skip_to = [&](size_t& i, char close) {
    const size_t at = music.find(close, i + 1);
    i = at == std::string::npos ? music.size() : at;
  };
  for (size_t i = 0; i < music.size(); ++i) {
    const char c = music[i];
    if (c == '"')
      skip_to(i, '"');
    else if (c == '!')
      skip_to(i, '!');
    else if (c == '{')
      skip_to(i, '}');
    else if (c == '[' && i + 2 < music.size() &&
             std::isalpha(static_cast<unsigned char>(music[i + 1])) && music[i + 2] == ':')
      skip_to(i, ']');
    else if (c == '|' || c == ':' || c == ']') {
      if (counted) break;
    } else if (c == '(' && i + 1 < music.size() &&
               std::isdigit(static_cast<unsigned char>(music[i + 1]))) {
      const int p = music[i + 1] - '0';
      tuplet = (p == 3 || p == 6 ? 2.0 : p == 2 || p == 4 || p == 8 ? 3.0 : 2.0) / p;
      tuplet_notes = p;
      ++i;
    } else if (std::strchr("ABCDEFGabcdefgzx[", c)) {
      // A chord lasts as the number after its bracket says (its notes' own lengths unread).
      if (c == '[') {
        const size_t close = music.find(']', i);
        if (close == std::string::npos) break;
        i = close;
      }
      double num = 0, den = 1;
      size_t k = i + 1;
      while (k < music.size() && (music[k] == '\'' || music[k] == ',')) ++k;
      while (k < music.size() && std::isdigit(static_cast<unsigned char>(music[k])))
        num = num * 10 + (music[k++] - '0');
      if (num == 0) num = 1;
      while (k < music.size() && music[k] == '/') {
        ++k;
        double d = 0;
        while (k < music.size() && std::isdigit(static_cast<unsigned char>(music[k])))
          d = d * 10 + (music[k++] - '0');
        den *= d == 0 ? 2 : d;
      }
      i = k - 1;
      // Rests before the first note are silence, which the gong leaves out.
      const bool rest = c == 'z' || c == 'x';
      if (rest && !counted) continue;
      total += unit * num / den * (tuplet_notes > 0 ? tuplet : 1);
      if (tuplet_notes > 0 && --tuplet_notes == 0) tuplet = 1;
      counted = true;
    }
  }
  return counted && total < bar - 1e-9 ? total * 160 : 0;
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
  write_all(abc, without_accompaniment(text));
  const std::string log = (dir.path() / "abc2midi.log").string();
  const bool ran = run_program(
      {*program, abc.string(), tune->number, "-o", mid.string(), "-NGUI", "-silent"}, log);
  const std::string bytes = read_all(mid);
  if (!ran || bytes.empty()) {
    out.error = "abc2midi hat " + label(*tune) + " nicht umgesetzt:\n" + read_all(log);
    return out;
  }
  out.midi.assign(bytes.begin(), bytes.end());
  out.upbeat_units = upbeat_of(text.substr(tune->begin, tune->end - tune->begin));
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
  if (abc.upbeat_units > 0) r.upbeat_units = abc.upbeat_units;
  if (r.melody && !abc.note.empty()) r.warnings.insert(r.warnings.begin(), {0, 0, abc.note});
  return r;
}

}  // namespace lid
