/*
 * Fits notes from a reader to the gong's lines and works out the tempo that keeps their total
 * duration. A reader fills a CollectedNotes, whose pitch counts cover even the notes it does not
 * store; assemble derives one octave shift from these counts and then converts the stored notes
 * one by one. Units and milliseconds are summed only for lines that made it into the melody, so
 * the tempo can be set only after that loop. Deviations are gathered on the way and reported as
 * one warning per kind, with the single messages attached when there are several.
 */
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
  for (int i = 0; i < 10; ++i)
    if (std::abs(units - model::zeit[i]) < kExact) return length_name(i);
  // Only reached for lengths the table lacks. A plain 1/d has 160/d units and a dotted one 240/d:
  // 30 units times 8 is 240, which gives "1/8_V".
  for (int d = 1; d <= 256; d *= 2) {
    if (std::abs(units * d - 160) < kExact) return "1/" + std::to_string(d);
    if (std::abs(units * d - 240) < kExact) return "1/" + std::to_string(d) + "_V";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g/160", units);
  return buf;
}

std::optional<int> note_index(int pitch) {
  if (!in_range(pitch)) return std::nullopt;
  // Indices start at 1 because 0 stands for a pause in a melody line: key 69 becomes 22.
  return pitch - kLowestKey + 1;
}

void CollectedNotes::add(const SourceNote& n) {
  // Counted before the limit is applied, so notes that are not stored still weigh in the octave
  // shift. The lower bound also keeps kPause, which is -1, from indexing the array.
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
  char buf[32];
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
  Melody m;
  int nudged = 0;  // lengths off by a mere articulation, summed up in one warning
  std::vector<Message> rounded, moved;
  double worst_off = 0, source_ms = 0;
  long units = 0;
  for (const SourceNote& n : notes) {
    // The cut is noticed only when a note follows the last permitted line, which is why a
    // CollectedNotes by default keeps one more than the editor's lines. With 300 notes and
    // max_lines at 100, the warning points to the 101st and reports 200 missing.
    if (static_cast<int>(m.no.size()) == max_lines) {
      r.warnings.push_back(at(n.where, "nach " + std::to_string(max_lines) +
                                           " Zeilen abgeschnitten (" +
                                           (collected.incomplete() ? "mindestens " : "") +
                                           std::to_string(collected.total() - m.no.size()) +
                                           " Noten und Pausen fehlen)"));
      break;
    }
    const int length = nearest_length(n.units);
    const double off = std::abs(n.units - model::zeit[length]);
    // A length off by 1 unit is merely counted as nudged, one off by 2 gets its own message.
    if (off > kArticulation) {
      rounded.push_back(at(n.where, "Länge " + describe_units(n.units) + " zu " +
                                        length_name(length) + " gerundet"));
      worst_off = std::max(worst_off, off);
    } else if (off > kExact) {
      ++nudged;
    }
    int note = 0;
    if (n.pitch != kPause) {
      // The common shift comes first, and only a note still outside moves on its own. With shift
      // 1, key 80 becomes 92 and is placed at 80 again, reported as one octave lower than the
      // shifted tune.
      const int shifted = n.pitch + 12 * shift;
      const int placed = into_range(shifted);
      if (placed != shifted)
        moved.push_back(at(n.where, "Note außerhalb des Tonumfangs, " +
                                        octaves((placed - shifted) / 12) + " gesetzt"));
      note = *note_index(placed);
    }
    m.no.push_back(static_cast<uint8_t>(note));
    m.la.push_back(static_cast<uint8_t>(length));
    units += model::zeit[length];
    source_ms += n.ms;
  }
  if (moved.size() == 1) r.warnings.push_back(moved.front());
  if (moved.size() > 1) {
    // The text takes the count before the messages are moved away.
    const std::string text =
        std::to_string(moved.size()) + " Noten außerhalb des Tonumfangs um Oktaven versetzt";
    r.warnings.push_back({0, 0, text, std::move(moved)});
  }
  if (rounded.size() == 1) r.warnings.push_back(rounded.front());
  // worst_off is above kArticulation here, so the division is sound. Below 160 / 1.5 the rounded
  // quotient is at least 2; from there on it would read "1/1", so the length is described instead.
  if (rounded.size() > 1) {
    // The largest error as a note value: "1/48"; a whole note or more in its own words.
    const std::string worst = worst_off < 160 / 1.5
                                  ? "1/" + std::to_string(std::lround(160 / worst_off))
                                  : describe_units(worst_off);
    const std::string text =
        std::to_string(rounded.size()) + " Längen gerundet, größte Abweichung " + worst;
    r.warnings.push_back({0, 0, text, std::move(rounded)});
  }
  if (nudged)
    r.warnings.push_back({0, 0,
                          counted(nudged, "Länge", "Längen") +
                              " um weniger als 1/128 an die nächste Länge angeglichen"});
  m.r_ges = true_tempo(source_ms, units, m.no.size());
  const double step = static_cast<double>(units) + kGap * static_cast<double>(m.no.size());
  const double gong_ms = static_cast<double>(m.r_ges) * step;  // one r_ges more adds a step
  const std::string durations = "Quelle " + seconds(source_ms) + ", im Gong " + seconds(gong_ms);
  const std::string speed = "Geschwindigkeit " + std::to_string(speed_value(m.r_ges)) + " (" +
                            std::to_string(m.r_ges) + " ms je Einheit)";
  // Rounding r_ges to a whole number shifts the duration by at most half a step. A larger
  // difference means true_tempo hit a limit, and a gong that takes longer than the source means
  // the source is too fast for it.
  if (std::abs(gong_ms - source_ms) > step / 2 + kExact)
    r.warnings.push_back({0, 0,
                          std::string(gong_ms > source_ms ? "schneller" : "langsamer") +
                              " als der Gong spielen kann; " + speed + ": " + durations});
  else
    r.notes.push_back({0, 0, "Tempo: " + speed + ", samt der Lücke vor jeder Zeile: " + durations});
  r.melody = std::move(m);
  return r;
}

}  // namespace lid
