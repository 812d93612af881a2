#include "lid/melody.h"

#include "model/tables.h"

namespace lid {
namespace {

std::string without_blanks(const char* padded) {
  std::string s;
  for (const char* p = padded; *p; ++p)
    if (*p != ' ') s += *p;
  return s;
}

}  // namespace

std::string message_line(const std::string& file, const Message& m, const char* kind) {
  std::string line = file + ":";
  if (m.line > 0) line += std::to_string(m.line) + ":" + std::to_string(m.column) + ":";
  return line + " " + kind + ": " + m.text;
}

std::string note_name(int index) { return without_blanks(model::note_name(index)); }
std::string length_name(int index) { return without_blanks(model::laenge_name(index)); }

std::optional<std::string> unwritable(const Melody& m) {
  // The tempo is checked first, so a melody that breaks both rules is refused for its tempo alone.
  if (!model::valid_tempo(m.r_ges))
    return "Tempo r_ges " + std::to_string(m.r_ges) + " liegt außerhalb von " +
           std::to_string(kTempoMin) + " bis " + std::to_string(kTempoMax) +
           " (Geschwindigkeit 15 bis -34), die der Editor einstellen kann";
  if (m.no.empty() || m.no.size() > static_cast<size_t>(kMaxLines))
    return std::to_string(m.no.size()) + " Zeilen; eine Melodie hat 1 bis " +
           std::to_string(kMaxLines) + " Zeilen";
  return std::nullopt;
}

}  // namespace lid
