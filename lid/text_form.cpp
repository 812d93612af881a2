/*
 * Turns the text form of a melody into a Melody and back. Reading makes one pass: each line is cut
 * into tokens, then taken as tempo, current line or melody line, and the first error ends the pass
 * with its line and column. Names become indices by search in the same name functions that writing
 * uses, so both directions share one vocabulary. Checks that need the whole text, such as whether
 * the current line exists, wait until the loop is over.
 */
#include "lid/text_form.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "model/tables.h"

namespace lid {
namespace {

// The text is a view into the line, not a copy; read_text computes a token's byte offset from its
// pointer, so it must keep pointing into that same line.
struct Token {
  std::string_view text;
  int column;  // 1-based, in characters
};

// Columns count characters, not bytes, so that a position after an umlaut is right.
int column_of(std::string_view line, size_t byte) {
  int col = 1;
  // UTF-8 continuation bytes (10xxxxxx) are skipped: for "Länge", 6 bytes with 5 characters, byte
  // 6 gives column 6.
  for (size_t i = 0; i < byte && i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
  return col;
}

// A line holds at most two tokens: the first three are all a reader needs (the third is
// refused), so a line of any length is read once, the columns counted along the way.
constexpr size_t kTokensLooked = 3;

// A "#" ends the scan even inside a word, so "1/4#x" yields "1/4". Counting "\r" as blank keeps
// files with CRLF line ends readable.
std::vector<Token> tokens_of(std::string_view line) {
  std::vector<Token> tokens;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  int column = 1;
  size_t i = 0;
  const auto step = [&] {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    ++i;
  };
  while (i < line.size() && line[i] != '#' && tokens.size() < kTokensLooked) {
    if (blank(line[i])) {
      step();
      continue;
    }
    const size_t start = i;
    const int start_column = column;
    while (i < line.size() && !blank(line[i]) && line[i] != '#') step();
    tokens.push_back({line.substr(start, i - start), start_column});
  }
  return tokens;
}

// The match is exact, including case, and the position found is the value stored in the melody, so
// the order of the names matters.
int index_of(std::string_view name, int count, std::string (*name_of)(int)) {
  for (int i = 0; i < count; ++i)
    if (name_of(i) == name) return i;
  return -1;
}

// from_chars takes a minus but no plus, hence the skipped "+". Empty text, an overflow or trailing
// characters, as in "12x", give nullopt.
std::optional<int> number(std::string_view s) {
  int v = 0;
  const char* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data() + (!s.empty() && s[0] == '+' ? 1 : 0), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

std::string quoted(std::string_view s) { return "„" + std::string(s) + "“"; }

}  // namespace

ReadResult read_text(std::string_view text) {
  Melody m;
  std::optional<int> tempo;
  std::optional<int> zeile;
  int zeile_line = 0, zeile_column = 0;
  std::vector<Message> warnings;
  int line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    const std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Without a final newline the position moves past the end and stops the loop; a final newline
    // does not count as the start of another line.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    const auto t = tokens_of(line);
    if (t.empty()) continue;
    // The column just behind a token, where the missing second one belongs: 4 for "Fis" at column
    // 1.
    const auto end_of = [&](const Token& last) {
      return column_of(line,
                       static_cast<size_t>(last.text.data() + last.text.size() - line.data()));
    };
    if (t.size() == 1)
      return refused(line_no, end_of(t[0]),
                     t[0].text == "Tempo" || t[0].text == "Zeile"
                         ? "Zahl erwartet"
                         : "Länge erwartet (1_V, 1, 1/2_V, "
                           "1/2, 1/4_V, 1/4, 1/8_V, 1/8, "
                           "1/16_V oder 1/16)");
    if (t.size() > 2) return refused(line_no, t[2].column, "Zeilenende oder # erwartet");
    if (t[0].text == "Tempo") {
      if (tempo) return refused(line_no, t[0].column, "zweite Tempo-Zeile; eine ist erlaubt");
      if (!m.no.empty())
        return refused(line_no, t[0].column, "Tempo erwartet vor der ersten Melodiezeile");
      const auto v = number(t[1].text);
      // The speed value is 16 minus the stored tempo, so the largest stored tempo gives the lower
      // limit.
      if (!v || *v < speed_value(kTempoMax) || *v > speed_value(kTempoMin))
        return refused(line_no, t[1].column,
                       "Geschwindigkeit von " + std::to_string(speed_value(kTempoMax)) + " bis " +
                           std::to_string(speed_value(kTempoMin)) + " erwartet");
      tempo = *v;
      continue;
    }
    if (t[0].text == "Zeile") {
      if (zeile) return refused(line_no, t[0].column, "zweite Zeile-Angabe; eine ist erlaubt");
      const auto v = number(t[1].text);
      if (!v || *v < 1 || *v > kMaxLines)
        return refused(line_no, t[1].column, "Zeilennummer ab 1 erwartet");
      zeile = *v;
      // The number of melody lines is not known yet, so the position is kept for an error found
      // after the loop.
      zeile_line = line_no;
      zeile_column = t[1].column;
      continue;
    }
    const int note = index_of(t[0].text, model::kNoteCount, note_name);
    if (note < 0)
      return refused(line_no, t[0].column,
                     "Tempo, Zeile oder ein Notenname erwartet (Pause, C_t … H_t, C … H, "
                     "C_h … H_h), nicht " +
                         quoted(t[0].text));
    const int length = index_of(t[1].text, 10, length_name);
    if (length < 0)
      return refused(line_no, t[1].column,
                     "Länge erwartet (1_V, 1, 1/2_V, 1/2, 1/4_V, 1/4, 1/8_V, 1/8, 1/16_V oder "
                     "1/16), nicht " +
                         quoted(t[1].text));
    if (!tempo)
      return refused(line_no, t[0].column, "Tempo-Zeile erwartet vor der ersten Melodiezeile");
    if (static_cast<int>(m.no.size()) == kMaxLines)
      return refused(line_no, t[0].column,
                     "mehr als " + std::to_string(kMaxLines) + " Zeilen nimmt der Editor nicht");
    // Equality makes this warn once, at the first line beyond the limit, and reading goes on.
    if (static_cast<int>(m.no.size()) == kEditorLines)
      warnings.push_back({line_no, t[0].column,
                          "mehr als " + std::to_string(kEditorLines) +
                              " Zeilen: der Editor lädt sie, fügt aber keine Zeile mehr hinzu"});
    // Both vectors grow together, so one index finds a line's note and its length.
    m.no.push_back(static_cast<uint8_t>(note));
    m.la.push_back(static_cast<uint8_t>(length));
  }
  if (!tempo) return refused(1, 1, "Tempo-Zeile fehlt (etwa „Tempo 0“)");
  if (m.no.empty()) return refused(std::max(line_no, 1), 1, "keine Melodiezeile (etwa „Fis 1/4“)");
  if (zeile && *zeile > static_cast<int>(m.no.size()))
    return refused(zeile_line, zeile_column,
                   "Zeilennummer 1 bis " + std::to_string(m.no.size()) + " erwartet");
  // Undoes the display formula: "Tempo 0" is stored as 16.
  m.r_ges = static_cast<int16_t>(16 - *tempo);
  // Stored from zero: "Zeile 3" becomes 2, and no such line means 0.
  m.z = static_cast<int16_t>(zeile ? *zeile - 1 : 0);
  ReadResult r;
  r.melody = std::move(m);
  r.warnings = std::move(warnings);
  return r;
}

// Needs a length for each note. A current line of 0 is left out, since reading fills in 0 for it.
std::string write_text(const Melody& m) {
  std::string out = "Tempo " + std::to_string(speed_value(m.r_ges)) + "\n";
  if (m.z != 0) out += "Zeile " + std::to_string(m.z + 1) + "\n";
  for (size_t i = 0; i < m.no.size(); ++i)
    out += note_name(m.no[i]) + " " + length_name(m.la[i]) + "\n";
  return out;
}

}  // namespace lid
