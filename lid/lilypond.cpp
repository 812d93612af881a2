#include "lid/lilypond.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console/cp437.h"

extern char** environ;

namespace lid {
namespace {

constexpr std::array<const char*, 12> kNames = {"c",   "cis", "d",   "dis", "e",   "f",
                                                "fis", "g",   "gis", "a",   "ais", "h"};

// The length of the UTF-8 character at the front of s, or 0 where none starts there: a
// lead byte with its continuation bytes, no overlong form, no surrogate, nothing above
// U+10FFFF.
size_t utf8_character(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  const size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 0;
  if (len == 0 || s.size() < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1 && lead == 0xE0) lo = 0xA0;
    if (k == 1 && lead == 0xED) hi = 0x9F;
    if (k == 1 && lead == 0xF0) lo = 0x90;
    if (k == 1 && lead == 0xF4) hi = 0x8F;
    if (c < lo || c > hi) return 0;
  }
  return len;
}

// The title as LilyPond reads it: UTF-8, quotes and backslashes escaped. A byte that
// starts no UTF-8 character is the Latin-1 character of its value, as the editor reads
// typed bytes, so a file name in the old encoding still makes a title.
std::string escaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t len = utf8_character(s.substr(i));
    if (len == 0) {
      platform::cp437::append_utf8(out, static_cast<unsigned char>(s[i++]));
      continue;
    }
    if (s[i] == '"' || s[i] == '\\') out += '\\';
    out += s.substr(i, len);
    i += len;
  }
  return out;
}

// The pitch in LilyPond's absolute octaves: c is the low octave's C, c' the middle one.
std::string pitch_of(int note) {
  const int octave = (note - 1) / 12;
  return std::string(kNames[(note - 1) % 12]) + std::string(static_cast<size_t>(octave), '\'');
}

std::string duration_of(int length) {
  return std::to_string(1 << (length / 2)) + (length % 2 == 0 ? "." : "");
}

std::optional<std::string> on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string write_lilypond(const Melody& m, std::string_view title) {
  std::string out = "\\version \"2.22.0\"\n\\language \"deutsch\"\n";
  out += "\\header {\n  title = \"" + escaped(title) + "\"\n  tagline = ##f\n}\n";
  out += "\\score {\n  {\n    \\tempo 4 = " +
         std::to_string(std::lround(1500.0 / std::clamp<int16_t>(m.r_ges, 1, 255))) + "\n   ";
  for (size_t i = 0; i < m.no.size(); ++i) {
    out += ' ';
    out += (m.no[i] == 0 ? std::string("r") : pitch_of(m.no[i])) + duration_of(m.la[i]);
    if (i % 8 == 7 && i + 1 < m.no.size()) out += "\n   ";
  }
  out += "\n    \\bar \"|.\"\n  }\n";
  // Values that cross a bar line are split there and tied, as a musician writes them.
  out +=
      "  \\layout {\n    \\context {\n      \\Voice\n"
      "      \\remove Note_heads_engraver\n      \\consists Completion_heads_engraver\n"
      "      \\remove Rest_engraver\n      \\consists Completion_rest_engraver\n"
      "    }\n  }\n}\n";
  return out;
}

Engraved engrave(const std::string& ly, Engraving kind) {
  Engraved result;
  const auto program = on_path("lilypond");
  if (!program) {
    result.not_installed = true;
    return result;
  }
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  std::string dir_template = (temp / "tuergong-lid-XXXXXX").string();
  if (ec || !::mkdtemp(dir_template.data())) {
    result.error = "kein temporärer Ordner für lilypond (TMPDIR prüfen)";
    return result;
  }
  const std::filesystem::path dir = dir_template;
  {
    std::string text = ly;
    // A PNG is one picture: the whole piece on one page that is as long as it needs.
    if (kind == Engraving::png) text += "\\paper { page-breaking = #ly:one-page-breaking }\n";
    std::ofstream(dir / "noten.ly", std::ios::binary) << text;
  }
  const std::string out_base = (dir / "noten").string(), in = (dir / "noten.ly").string();
  const std::string log = (dir / "lilypond.log").string();
  std::vector<std::string> args = {*program, "--loglevel=WARNING"};
  if (kind == Engraving::png) {
    args.insert(args.end(), {"--png", "-dresolution=150"});
  } else {
    args.push_back("--pdf");
  }
  args.insert(args.end(), {"-o", out_base, in});
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0) {
    result.error = "lilypond lässt sich nicht starten";
  } else if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.error = "lilypond meldet:\n" + read_all(log);
  } else {
    const auto made = dir / (kind == Engraving::png ? "noten.png" : "noten.pdf");
    if (std::filesystem::exists(made, ec)) {
      const std::string bytes = read_all(made);
      result.file = std::vector<uint8_t>(bytes.begin(), bytes.end());
    } else {
      result.error = "lilypond hat keine Datei gemacht:\n" + read_all(log);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

}  // namespace lid
