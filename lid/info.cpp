/*
 * Formats facts about melodies and MIDI voices as plain-text tables with German headings. info_of
 * turns one melody into a row of finished strings, and info_table lines such rows up; voice_table
 * does both steps for the voices of a MIDI file. Both tables go through aligned, which names its
 * right-aligned columns by index, so moving a column means changing that list too.
 */
#include "lid/info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "lid/assemble.h"
#include "lid/sound.h"

namespace lid {
namespace {

// Display width in characters (the names may hold umlauts).
size_t width(const std::string& s) {
  size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes (binary 10xxxxxx), so the two bytes of "ü"
  // make one column.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// m:ss,t rounded to the tenth of a second.
std::string minutes(int64_t ms) {
  // Rounding before the split lets the carry reach the minutes: 59950 becomes 60000 and prints
  // "1:00,0", while 59949 prints "0:59,9".
  ms += 50;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld,%lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms / 100 % 10));
  return buf;
}

}  // namespace

InfoRow info_of(const std::string& file, const Melody& m) {
  InfoRow r;
  r.file = file;
  r.lines = std::to_string(m.no.size());
  r.duration = minutes(duration_ms(m));
  r.speed = std::to_string(speed_value(m.r_ges));
  // The start values lie outside the note indices 1 to 36, and pauses are skipped, so high is
  // still 0 exactly when no line holds a note.
  int low = 99, high = 0;
  for (uint8_t n : m.no)
    if (n != 0) low = std::min<int>(low, n), high = std::max<int>(high, n);
  r.range = high == 0 ? "nur Pausen" : note_name(low) + " bis " + note_name(high);
  // The tempo is tested first, so a melody that fails on both counts names only the tempo.
  if (m.r_ges < kTempoMin || m.r_ges > kTempoMax)
    r.fits = "nein: Tempo außerhalb des Editors";
  else if (m.no.size() > static_cast<size_t>(kEditorLines))
    r.fits = "nein: mehr als " + std::to_string(kEditorLines) + " Zeilen";
  else
    r.fits = "ja";
  return r;
}

namespace {

// Columns padded to their widest cell, those in `numbers` right-aligned.
template <size_t N>
std::string aligned(const std::vector<std::array<std::string, N>>& table,
                    std::initializer_list<size_t> numbers) {
  // The widths need a full pass before any line is built. The heading is a row like the others, so
  // a column is never narrower than its title.
  std::array<size_t, N> widths{};
  for (const auto& row : table)
    for (size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], width(row[c]));
  std::string out;
  for (const auto& row : table) {
    std::string line;
    for (size_t c = 0; c < N; ++c) {
      const bool number = std::find(numbers.begin(), numbers.end(), c) != numbers.end();
      const std::string pad(widths[c] - width(row[c]), ' ');
      // A left-aligned last column gets no padding, and the loop below strips the blanks left when
      // its cell is empty, as for voices that were not taken.
      line += number ? pad + row[c] : row[c] + (c + 1 < N ? pad : "");
      if (c + 1 < N) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string info_table(const std::vector<InfoRow>& rows) {
  std::vector<std::array<std::string, 6>> table = {
      {"Datei", "Zeilen", "Dauer", "Geschwindigkeit", "Tonumfang", "passt in den Gong"}};
  for (const InfoRow& r : rows)
    table.push_back({r.file, r.lines, r.duration, r.speed, r.range, r.fits});
  return aligned(table, {1, 2, 3});
}

std::string voice_table(const VoiceList& list) {
  std::vector<std::array<std::string, 8>> table = {
      {"Spur", "Kanal", "Name", "Instrument", "Noten", "Tonumfang", "klingt", ""}};
  for (const VoiceInfo& v : list.voices)
    table.push_back({std::to_string(v.track), std::to_string(v.channel), v.name, v.instrument,
                     std::to_string(v.notes), key_name(v.low) + " bis " + key_name(v.high),
                     std::to_string(std::lround(v.share * 100)) + " %",
                     v.taken ? "← gelesen" : ""});
  std::string out = aligned(table, {0, 1, 4, 6});
  // The reason appears only when the list carries one, below the table and for the voice marked as
  // taken.
  for (const VoiceInfo& v : list.voices)
    if (v.taken && !list.why.empty())
      out += "Ohne --spur und --kanal gelesen: Spur " + std::to_string(v.track) + ", Kanal " +
             std::to_string(v.channel) + ", denn " + list.why + ".\n";
  return out;
}

}  // namespace lid
