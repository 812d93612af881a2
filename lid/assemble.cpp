#include "lid/assemble.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/tables.h"

namespace lid {
namespace {

constexpr int kLowestKey = 48;   // C_t, note index 1
constexpr int kHighestKey = 83;  // H_h, note index 36
constexpr double kExact = 1e-6;
constexpr double kArticulation = 1.25;  // a 1/128: less is how a note was played, not written

bool in_range(int pitch) { return pitch >= kLowestKey && pitch <= kHighestKey; }

// The shift in whole octaves that brings the most notes into range; of equal ones the
// smallest, upwards before downwards.
int best_octave_shift(const std::array<size_t, 256>& pitches) {
  // The order of the candidates is the tie rule: a later step wins only with strictly more notes
  // in range, so 0 beats +1 and +1 beats -1. For a lone key 36, step 0 fits nothing and +1 gives
  // 48, so the result is 1. With pauses alone every count is 0 and the shift stays 0.
  int best = 0;
  size_t best_fits = 0;
  bool first = true;
  for (int step : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10}) {
    size_t fits = 0;
    for (int pitch = 0; pitch < static_cast<int>(pitches.size()); ++pitch)
      if (in_range(pitch + 12 * step)) fits += pitches[pitch];
    if (first || fits > best_fits) best = step, best_fits = fits, first = false;
  }
  return best;
}

// Steps of 12 keep the note's name, and the range is 36 keys wide, so a step cannot jump across
// it: 90 becomes 78, 40 becomes 52.
int into_range(int pitch) {
  while (pitch < kLowestKey) pitch += 12;
  while (pitch > kHighestKey) pitch -= 12;
  return pitch;
}

Message at(const Message& where, const std::string& text) {
  Message m = where;
  m.text = where.text.empty() ? text : where.text + ": " + text;
  return m;
}

// The sign only chooses the word for the direction; callers pass a step other than 0.
std::string octaves(int step) {
  const int n = std::abs(step);
  return std::to_string(n) + (n == 1 ? " Oktave " : " Oktaven ") + (step > 0 ? "höher" : "tiefer");
}

}  // namespace

int nearest_length(double units) {
  int best = 0;
  // A length must be nearer by more than kExact to replace the best so far, so a tie keeps the
  // lower index and floating-point noise cannot tip it.
  for (int i = 1; i < 10; ++i)
    if (std::abs(units - model::zeit[i]) < std::abs(units - model::zeit[best]) - kExact) best = i;
  return best;
}

std::string describe_units(double units) {
  // The note values from the whole (160 units) down to the 1/128, each half the one before.
  static constexpr std::array<const char*, 8> kValues = {"Ganze",
                                                         "Halbe",
                                                         "Viertel",
                                                         "Achtel",
                                                         "Sechzehntel",
                                                         "Zweiunddreißigstel",
                                                         "Vierundsechzigstel",
                                                         "Hundertachtundzwanzigstel"};
  for (size_t k = 2; k <= 5; ++k)  // a triplet: two thirds of its value
    if (std::abs(units - 160.0 / (1 << k) * 2 / 3) < kExact)
      return std::string("eine ") + kValues[k] + "triole";
  constexpr double kFinest = 160.0 / 128;
  const long steps = std::lround(units / kFinest);
  if (steps == 0) return "weniger als eine Hundertachtundzwanzigstel";
  std::vector<std::string> parts;
  if (const long wholes = steps / 128; wholes > 0) {
    static constexpr std::array<const char*, 13> kCounts = {
        "",       "eine", "zwei", "drei", "vier", "fünf", "sechs",
        "sieben", "acht", "neun", "zehn", "elf",  "zwölf"};
    parts.push_back((wholes < 13 ? std::string(kCounts[wholes]) : std::to_string(wholes)) +
                    " Ganze");
  }
  // What is left below a whole, in halves, quarters ...: a value with its half is dotted.
  const long part = steps % 128;
  for (size_t k = 1; k < kValues.size(); ++k) {
    const long bit = 128 >> k;
    if ((part & bit) == 0) continue;
    const bool dotted = k + 1 < kValues.size() && (part & (bit >> 1)) != 0;
    parts.push_back(std::string(dotted ? "eine punktierte " : "eine ") + kValues[k]);
    if (dotted) ++k;
  }
  std::string words =
      std::abs(static_cast<double>(steps) * kFinest - units) < kExact ? "" : "etwa ";
  for (size_t i = 0; i < parts.size(); ++i)
    words += (i == 0 ? "" : i + 1 == parts.size() ? " und " : ", ") + parts[i];
  return words;
}

std::optional<int> note_index(int pitch) {
  if (!in_range(pitch)) return std::nullopt;
  // Indices start at 1 because 0 stands for a pause in a melody line: key 69 becomes 22.
  return pitch - kLowestKey + 1;
}

void CollectedNotes::add(const SourceNote& n) {
  ms_ += n.ms;
  if (n.pitch >= 0 && n.pitch < static_cast<int>(pitches_.size())) ++pitches_[n.pitch];
  if (kept_.size() < limit_)
    kept_.push_back(n);
  else
    ++beyond_;
}

std::string key_name(int pitch) {
  const int placed = into_range(pitch);
  // Always a whole number of octaves, since into_range moves by 12: key 36 is placed at 48, which
  // gives -1 and the name "C_t-1".
  const int beyond = (pitch - placed) / 12;
  std::string name = note_name(*note_index(placed));
  if (beyond == 0) return name;
  return name + (beyond > 0 ? "+" : "") + std::to_string(beyond);
}

int16_t true_tempo(double source_ms, long units, size_t lines) {
  // Milliseconds the melody lasts per unit of r_ges, the gaps included; dividing the source's
  // duration by it gives the tempo. Nothing to play would mean a division by zero, hence the fixed
  // answer below.
  const double per_r = static_cast<double>(units) + kGap * static_cast<double>(lines);
  if (per_r <= 0) return 16;
  return static_cast<int16_t>(
      std::clamp<long>(std::lround(source_ms / per_r), kTempoMin, kTempoMax));
}

std::string seconds(double ms) {
  char buf[48];
  if (ms >= 60'000) {
    const auto s = std::lround(ms / 1000);
    std::snprintf(buf, sizeof buf, "%ld:%02ld min", s / 60, s % 60);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.1f s", ms / 1000);
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

ReadResult assemble(const std::vector<SourceNote>& notes, int max_lines) {
  // The limit is the number of notes itself, so none falls beyond it.
  CollectedNotes all(notes.size());
  for (const SourceNote& n : notes) all.add(n);
  return assemble(all, max_lines);
}

namespace {

constexpr double kLongest = 240;  // the dotted whole, the longest length

// A rest the longest length cannot hold: it becomes several lines.
bool long_rest(const SourceNote& n) {
  return n.pitch == kPause && n.units > kLongest + kArticulation;
}

// The lengths of the lines that last `ms` at r_ges, the gap before each included: dotted
// wholes, then the length nearest to what is left (none where that is nearer).
std::vector<int> rest_lengths(double ms, int16_t r_ges) {
  double left = ms / r_ges;
  std::vector<int> lengths;
  while (left >= kLongest + kGap) lengths.push_back(0), left -= kLongest + kGap;
  const int last = nearest_length(left - kGap);
  if (std::abs(left - model::zeit[last] - kGap) < left) lengths.push_back(last);
  return lengths;
}

// The lines for the notes at a tempo, up to the line limit, and what was approximated.
struct Fitted {
  Melody m;
  size_t kept = 0;                     // notes and rests of the source that made lines
  double source_ms = 0, tempo_ms = 0;  // all kept; those that set the tempo
  long tempo_units = 0;
  size_t tempo_lines = 0;
  int nudged = 0;  // lengths off by a mere articulation
  double worst_off = 0;
  std::vector<Message> rounded, moved;
};

Fitted fit(const std::vector<SourceNote>& notes, int shift, int16_t r_ges, int max_lines) {
  Fitted f;
  auto add_line = [&](int note, int length) {
    f.m.no.push_back(static_cast<uint8_t>(note));
    f.m.la.push_back(static_cast<uint8_t>(length));
  };
  for (const SourceNote& n : notes) {
    if (long_rest(n)) {
      const std::vector<int> lengths = rest_lengths(n.ms, r_ges);
      if (f.m.no.size() + lengths.size() > static_cast<size_t>(max_lines)) break;
      for (int length : lengths) add_line(0, length);
      f.source_ms += n.ms;
      ++f.kept;
      continue;
    }
    if (static_cast<int>(f.m.no.size()) == max_lines) break;
    const int length = nearest_length(n.units);
    const double off = std::abs(n.units - model::zeit[length]);
    if (off > kArticulation) {
      f.rounded.push_back(
          at(n.where, describe_units(n.units) + ", als " + length_name(length) + " geschrieben"));
      f.worst_off = std::max(f.worst_off, off);
    } else if (off > kExact) {
      ++f.nudged;
    }
    int note = 0;
    if (n.pitch != kPause) {
      const int shifted = n.pitch + 12 * shift;
      const int placed = into_range(shifted);
      if (placed != shifted)
        f.moved.push_back(at(n.where, "Note außerhalb des Tonumfangs, " +
                                          octaves((placed - shifted) / 12) + " gesetzt"));
      note = *note_index(placed);
    }
    add_line(note, length);
    f.source_ms += n.ms;
    f.tempo_ms += n.ms;
    f.tempo_units += model::zeit[length];
    ++f.tempo_lines;
    ++f.kept;
  }
  f.m.r_ges = r_ges;
  return f;
}

// Many places of one kind as one warning with the places as its detail; one as itself.
void summed_up(std::vector<Message>& warnings, std::vector<Message> places,
               const std::string& text) {
  if (places.size() == 1) warnings.push_back(places.front());
  if (places.size() > 1) warnings.push_back({0, 0, text, std::move(places)});
}

}  // namespace

ReadResult assemble(const CollectedNotes& collected, int max_lines) {
  ReadResult r;
  if (collected.empty()) return refused(0, 0, "keine Note gefunden");
  const std::vector<SourceNote>& notes = collected.kept();
  const int shift = best_octave_shift(collected.pitches());
  if (shift != 0)
    r.warnings.push_back({0, 0,
                          "alle Noten " + octaves(shift) +
                              " gesetzt, damit die meisten in den "
                              "Tonumfang des Gongs (C_t bis H_h) fallen"});
  // The tempo comes from the lines that are not long rests; the long rests then take as
  // many lines as they need at it, which may move the cut and so the tempo: a few rounds
  // find where they agree.
  Fitted f = fit(notes, shift, 16, max_lines);
  for (int round = 0; round < 4; ++round) {
    const int16_t tempo = true_tempo(f.tempo_ms, f.tempo_units, f.tempo_lines);
    if (round > 0 && tempo == f.m.r_ges) break;
    f = fit(notes, shift, tempo, max_lines);
  }
  if (f.kept < collected.total()) {
    const SourceNote cut = f.kept < notes.size() ? notes[f.kept] : SourceNote{};
    const std::string stops = cut.bar.empty() ? "" : "der Gong hört in " + cut.bar + " auf, ";
    r.warnings.push_back({cut.where.line, cut.where.column,
                          "nach " + std::to_string(max_lines) + " Zeilen abgeschnitten: " + stops +
                              (collected.incomplete() ? "mindestens " : "") +
                              seconds(collected.total_ms() - f.source_ms) + " der Quelle fehlen (" +
                              std::to_string(collected.total() - f.kept) + " Noten und Pausen)"});
  }
  summed_up(r.warnings, std::move(f.moved),
            std::to_string(f.moved.size()) + " Noten außerhalb des Tonumfangs um Oktaven versetzt");
  summed_up(r.warnings, std::move(f.rounded),
            std::to_string(f.rounded.size()) + " Längen gerundet, größte Abweichung " +
                describe_units(f.worst_off));
  if (f.nudged)
    r.warnings.push_back({0, 0,
                          counted(f.nudged, "Länge", "Längen") +
                              " um weniger als eine Hundertachtundzwanzigstel an die nächste "
                              "Länge angeglichen"});
  Melody& m = f.m;
  long units = 0;
  for (uint8_t l : m.la) units += model::zeit[l];
  const double step = static_cast<double>(units) + kGap * static_cast<double>(m.no.size());
  const double gong_ms = static_cast<double>(m.r_ges) * step;  // one r_ges more adds a step
  const double tempo_step =
      static_cast<double>(f.tempo_units) + kGap * static_cast<double>(f.tempo_lines);
  const std::string durations = "Quelle " + seconds(f.source_ms) + ", im Gong " + seconds(gong_ms);
  const std::string speed = "Geschwindigkeit " + std::to_string(speed_value(m.r_ges)) + " (" +
                            std::to_string(m.r_ges) + " ms je Einheit)";
  // Beyond the editor's tempos when the notes' own tempo lies more than half a step away.
  const double tempo_gong_ms = static_cast<double>(m.r_ges) * tempo_step;
  if (std::abs(tempo_gong_ms - f.tempo_ms) > tempo_step / 2 + kExact)
    r.warnings.push_back({0, 0,
                          std::string(tempo_gong_ms > f.tempo_ms ? "schneller" : "langsamer") +
                              " als der Gong spielen kann; " + speed + ": " + durations});
  else
    r.notes.push_back({0, 0, "Tempo: " + speed + ", samt der Lücke vor jeder Zeile: " + durations});
  r.melody = std::move(m);
  return r;
}

}  // namespace lid
