#include "lid/assemble.h"

#include <cmath>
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

std::string octaves(int step) {
  const int n = std::abs(step);
  return std::to_string(n) + (n == 1 ? " Oktave " : " Oktaven ") + (step > 0 ? "höher" : "tiefer");
}

}  // namespace

int nearest_length(double units) {
  int best = 0;
  for (int i = 1; i < 10; ++i)
    if (std::abs(units - model::zeit[i]) < std::abs(units - model::zeit[best]) - kExact) best = i;
  return best;
}

std::string describe_units(double units) {
  for (int i = 0; i < 10; ++i)
    if (std::abs(units - model::zeit[i]) < kExact) return length_name(i);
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
  return pitch - kLowestKey + 1;
}

void CollectedNotes::add(const SourceNote& n) {
  if (n.pitch >= 0 && n.pitch < static_cast<int>(pitches_.size())) ++pitches_[n.pitch];
  if (kept_.size() < limit_)
    kept_.push_back(n);
  else
    ++beyond_;
}

ReadResult assemble(const std::vector<SourceNote>& notes, int16_t r_ges, int max_lines) {
  CollectedNotes all(notes.size());
  for (const SourceNote& n : notes) all.add(n);
  return assemble(all, r_ges, max_lines);
}

ReadResult assemble(const CollectedNotes& collected, int16_t r_ges, int max_lines) {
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
  m.r_ges = r_ges;
  int nudged = 0;  // lengths off by a mere articulation, summed up in one warning
  for (const SourceNote& n : notes) {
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
    if (off > kArticulation)
      r.warnings.push_back(at(n.where, "Länge " + describe_units(n.units) + " zu " +
                                           length_name(length) + " gerundet"));
    else if (off > kExact)
      ++nudged;
    int note = 0;
    if (n.pitch != kPause) {
      const int shifted = n.pitch + 12 * shift;
      const int placed = into_range(shifted);
      if (placed != shifted)
        r.warnings.push_back(at(n.where, "Note außerhalb des Tonumfangs, " +
                                             octaves((placed - shifted) / 12) + " gesetzt"));
      note = *note_index(placed);
    }
    m.no.push_back(static_cast<uint8_t>(note));
    m.la.push_back(static_cast<uint8_t>(length));
  }
  if (nudged)
    r.warnings.push_back({0, 0,
                          counted(nudged, "Länge", "Längen") +
                              " um weniger als 1/128 an die nächste Länge angeglichen"});
  r.melody = std::move(m);
  return r;
}

}  // namespace lid
