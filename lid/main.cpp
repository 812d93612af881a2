// tuergong-lid: melody files in and out of the world's formats, their facts, and playing
// them from the command line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/version.h"
#include "cli/command_line.h"
#include "lid/formats.h"
#include "lid/info.h"
#include "lid/lilypond.h"
#include "lid/play.h"
#include "platform/console/terminal_signals.h"
#include "platform/disk/replace_file.h"
#include "platform/error_text.h"

namespace {

using namespace lid;

using cli::fit;
using cli::kFailed;
using cli::kOk;
using cli::kUsage;
// 64 * 1,048,576 = 67,108,864 bytes. An input of exactly this size is still accepted, as
// read_input refuses only what is longer. Its error message spells the limit out as 64 MB, so the
// two change together.
constexpr size_t kLargestInput = 64 << 20;

// How one subcommand reads its files. The option parser writes into it by reference, so it has to
// live until parsing is done. An empty format leaves the choice to the file's extension.
struct Input {
  std::optional<std::string> format;
  ReadOptions read;
};

// How much a run says on stderr besides its errors.
struct Telling {
  bool quiet = false;     // errors only
  bool detailed = false;  // every place behind a summary line
};
// One object for the whole run, filled by the flags of telling_options and read by tell. When both
// flags are given quiet wins, because tell returns before it looks at detailed.
Telling telling;

std::string shown_name(const std::string& path) { return path == "-" ? "(Standardeingabe)" : path; }

void report(const std::string& file, const Message& m, const char* kind) {
  std::fprintf(stderr, "%s\n", message_line(file, m, kind).c_str());
}

// Warnings and notes, unless quiet; a summary's places only when asked for.
void tell(const std::string& file, const std::vector<Message>& messages, const char* kind) {
  // Errors do not pass through here but go to report directly, so they appear even in a quiet run.
  if (telling.quiet) return;
  for (const Message& m : messages) {
    report(file, m, kind);
    // Goes one level down: a detail that carries details of its own has them ignored.
    if (telling.detailed)
      for (const Message& d : m.detail) report(file, d, kind);
  }
}

void fail(const std::string& file, const std::string& text) {
  report(file, Message{0, 0, text}, "Fehler");
}

// What went wrong with a file, in the words of the rest of the messages: the platform's
// German error texts, where a file's folders are the likely cause said so.
std::string reason(int error) {
  if (error == EACCES || error == EPERM)
    return "keine Berechtigung (ein Ordner darf nicht durchsucht oder beschrieben werden)";
  return platform::error_text(error);
}

// Returns the whole input, or nothing once the reason has been printed, so callers only have to
// set their status. An empty file is no error here and gives an empty vector.
std::optional<std::vector<uint8_t>> read_input(const std::string& path) {
  // "-" means standard input, so a file that really has this name must be given as "./-".
  FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) {
    fail(path, "lässt sich nicht öffnen: " + reason(errno));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  // Only a regular file has a size worth reserving for; a pipe lets the vector grow as it is read.
  // The cap keeps a huge file from claiming memory for bytes that will not be read.
  if (struct stat st{}; ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode))
    bytes.reserve(std::min<size_t>(static_cast<size_t>(st.st_size), kLargestInput + 1));
  // One byte beyond the limit tells a file that is too large, and no more is read.
  uint8_t buf[65536];
  size_t n;
  // Each read asks for no more than what is left up to the limit plus one. After exactly
  // 67,108,864 bytes one more byte is asked for: if it comes, the size passes the limit and the
  // loop ends, otherwise the input just fits.
  while (bytes.size() <= kLargestInput &&
         (n = std::fread(buf, 1, std::min(sizeof buf, kLargestInput + 1 - bytes.size()), f)) > 0)
    bytes.insert(bytes.end(), buf, buf + n);
  // The error flag and errno are taken before fclose, which ends the use of the stream and may
  // change errno.
  const bool bad = std::ferror(f) != 0;
  const int read_error = errno;
  if (f != stdin) std::fclose(f);
  if (bad) {
    fail(shown_name(path), "Lesefehler: " + reason(read_error));
    return std::nullopt;
  }
  if (bytes.size() > kLargestInput) {
    fail(shown_name(path), "größer als 64 MB; so große Melodiedateien gibt es nicht");
    return std::nullopt;
  }
  return bytes;
}

// "a, b und c": the items as a sentence lists them.
std::string listed(const std::vector<std::string>& items, const char* last) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return out;
}

// "lid, txt, rtttl, …": the names --von and --nach take.
std::string format_names() {
  std::vector<std::string> names;
  for (const FormatRow& r : format_table()) names.emplace_back(r.names[0]);
  return listed(names, ", ");
}

// The format given by option or, without one, by the file's extension.
std::optional<Format> format_for(const std::string& path, const std::optional<std::string>& named,
                                 const char* option) {
  if (named) {
    if (auto f = format_named(*named)) return f;
    std::fprintf(stderr, "tuergong-lid: unbekanntes Format „%s“ bei %s\n", named->c_str(), option);
    return std::nullopt;
  }
  if (auto f = format_of_path(path)) return f;
  const bool output = std::string_view(option) == "--nach";
  std::fprintf(stderr,
               "tuergong-lid: %s: das Format ist an der Endung nicht zu erkennen; %s FORMAT "
               "gibt es an (%s)\n",
               output && path == "-" ? "(Standardausgabe)" : shown_name(path).c_str(), option,
               format_names().c_str());
  return std::nullopt;
}

// Reads a melody; prints its warnings and notes, or the error. kOk, kFailed or kUsage in
// `status`.
std::optional<ReadResult> load(const std::string& path, const Input& in, int& status) {
  // The format is settled before any byte is read, so a wrong call ends with kUsage without
  // touching the input. Where no format was found format_for has already said so, and only a
  // format that cannot be read needs a message here.
  const auto format = format_for(path, in.format, "--von");
  if (!format || !readable(*format)) {
    if (format)
      std::fprintf(stderr, "tuergong-lid: %s: %s wird nur geschrieben, nicht gelesen\n",
                   shown_name(path).c_str(), std::string(extension_of(*format)).c_str());
    status = kUsage;
    return std::nullopt;
  }
  const auto bytes = read_input(path);
  if (!bytes) {
    status = kFailed;
    return std::nullopt;
  }
  ReadResult r = read_melody(*format, *bytes, in.read);
  // Notes and warnings are printed before the result is checked, so those of a refused file are
  // seen too, ahead of its error.
  tell(shown_name(path), r.notes, "Hinweis");
  tell(shown_name(path), r.warnings, "Warnung");
  if (!r.melody) {
    report(shown_name(path), r.error, "Fehler");
    status = kFailed;
    return std::nullopt;
  }
  status = kOk;
  return r;
}

// "MIDI- und ABC-Datei": the formats whose voices `spuren` lists, joined by `last`.
std::string voice_formats(const char* last) {
  std::vector<std::string> labels;
  for (const FormatRow& r : format_table())
    if (r.voices) labels.push_back(std::string(r.label) + "-");
  if (!labels.empty()) labels.back().pop_back();
  return listed(labels, last) + "-Datei";
}

// The voices of the files whose format has them, a table each.
int list_voices_of(const std::vector<std::string>& files, const Input& in) {
  int worst = kOk;
  for (const std::string& path : files) {
    const auto format = format_for(path, in.format, "--von");
    if (!format || !row_of(*format).voices) {
      if (format)
        std::fprintf(stderr, "tuergong-lid: %s: Stimmen haben nur %sen\n", shown_name(path).c_str(),
                     voice_formats(" und ").c_str());
      worst = kUsage;
      continue;
    }
    const auto bytes = read_input(path);
    if (!bytes) {
      worst = std::max(worst, kFailed);
      continue;
    }
    const VoiceList list = row_of(*format).voices(*bytes, in.read);
    if (!list.error.empty()) {
      fail(shown_name(path), list.error);
      worst = std::max(worst, kFailed);
      continue;
    }
    if (files.size() > 1) std::printf("%s:\n", shown_name(path).c_str());
    std::fputs(voice_table(list).c_str(), stdout);
  }
  return worst;
}

constexpr const char* kNotAFile =
    "ist keine gewöhnliche Datei (ein Ordner, Gerät, FIFO, Socket oder ein Verweis ins Leere) "
    "und wird nicht ersetzt; - schreibt auf die Standardausgabe";
constexpr const char* kForeignLink =
    "ist ein Verweis, der einem anderen Benutzer gehört, über dessen Verweis führt oder auf "
    "dessen Datei zeigt, und wird nicht ersetzt; den Verweis entfernen oder die Datei selbst "
    "angeben";

// Writes what `produce` hands to its writer, piece by piece, to the file (through a new
// file renamed over it when complete) or to standard output ("-").
int write_output(const std::string& path,
                 const std::function<bool(const dos::disk::PieceWriter&)>& produce, bool force) {
  if (path == "-") {
    const auto to_stdout = [](std::span<const uint8_t> piece) {
      return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    };
    // fwrite may only have filled stdio's buffer; a full disk or a closed pipe can show up as late
    // as the flush. Its result therefore counts as much as that of the pieces.
    if (!produce(to_stdout) || std::fflush(stdout) != 0) {
      fail("(Standardausgabe)", "Schreibfehler");
      return kFailed;
    }
    return kOk;
  }
  // Without --force an existing file is refused at this point as well, which covers one that
  // appeared after convert looked at the target.
  const auto overwrite = force ? dos::disk::Overwrite::allowed : dos::disk::Overwrite::never;
  using dos::disk::Refused;
  Refused refused = Refused::no;
  if (!dos::disk::write_file_replacing(path, produce, overwrite, &refused)) {
    // Saved at once, since the calls that follow may change errno. It is used only when no rule
    // refused the target, that is, for an error of the system.
    const int error = errno;
    if (refused == Refused::exists)
      fail(path, "gibt es schon; --force ersetzt sie");
    else if (refused == Refused::not_a_file)
      fail(path, kNotAFile);
    else if (refused == Refused::foreign_link)
      fail(path, kForeignLink);
    else
      fail(path, "lässt sich nicht schreiben: " + reason(error));
    return kFailed;
  }
  return kOk;
}

// For bytes that are already complete: they go through the same path as a single piece, and the
// writer's answer becomes the result.
int write_output(const std::string& path, const std::vector<uint8_t>& bytes, bool force) {
  return write_output(
      path, [&](const dos::disk::PieceWriter& write) { return write(bytes); }, force);
}

// The input's name without folder and extension: "lieder/abend.mid" gives "abend". When the input
// is standard input the output's name is used, and when both are "-" a fixed word.
std::string title_for(const std::string& in, const std::string& out) {
  const std::string& named = in != "-" ? in : out;
  if (named == "-") return "Melodie";
  return std::filesystem::path(named).stem().string();
}

struct ConvertArgs {
  std::string in, out;
  Input input;
  std::optional<std::string> to;
  std::optional<std::string> takt;    // as metre_error checked it
  std::optional<std::string> tonart;  // as key_error checked it
  bool force = false;
};

// "3/4" as a time signature: beats 1 to 32 over a note value 1 to 64 that is a power of 2.
std::string metre_error(const std::string& text) {
  // The %c catches anything after the second number: "3/4" gives 2 matches, "3/4x" gives 3 and "3"
  // gives 1, so only 2 is right. A power of two shares no bit with the number below it: 8 & 7 is
  // 0, while 6 & 5 is 4 and is refused.
  int beats = 0, unit = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d/%d%c", &beats, &unit, &rest) != 2 || beats < 1 || beats > 32 ||
      unit < 1 || unit > 64 || (unit & (unit - 1)) != 0)
    return "Taktart wie 3/4 oder 6/8 erwartet, nicht „" + text + "“";
  // An empty string tells CLI11 that the value is accepted; other text is its error message.
  return "";
}

Metre metre_of(const std::string& text) {
  Metre m;
  std::sscanf(text.c_str(), "%d/%d", &m.beats, &m.unit);
  return m;
}

std::string key_error(const std::string& text) {
  return key_named(text) ? "" : "Tonart wie G-Dur, fis-Moll oder Es erwartet, nicht „" + text + "“";
}

int convert(const ConvertArgs& a) {
  const auto out_format = format_for(a.out, a.to, "--nach");
  if (!out_format) return kUsage;
  const FormatRow& written = row_of(*out_format);
  if (!written.writes()) {
    std::fprintf(stderr, "tuergong-lid: %s: %s wird nur gelesen, nicht geschrieben\n",
                 a.out == "-" ? "(Standardausgabe)" : a.out.c_str(),
                 std::string(written.names[0]).c_str());
    return kUsage;
  }
  // What stands at the output's name is looked at before the input is read.
  if (a.out != "-") {
    using Kind = dos::disk::Target::Kind;
    const auto target = dos::disk::look_at(a.out);
    if (!target) {
      fail(a.out, "lässt sich nicht schreiben: " + reason(errno));
      return kFailed;
    }
    if (target->kind == Kind::not_a_file || target->kind == Kind::dangling_link) {
      fail(a.out, kNotAFile);
      return kFailed;
    }
    if (target->kind != Kind::absent && !a.force) {
      fail(a.out, "gibt es schon; --force ersetzt sie");
      return kFailed;
    }
    if (!dos::disk::own_link(*target)) {
      fail(a.out, kForeignLink);
      return kFailed;
    }
  }
  int status = kOk;
  const auto read = load(a.in, a.input, status);
  if (!read) return status;
  const Melody& m = *read->melody;
  if (const auto why = unwritable(m)) {
    fail(shown_name(a.in), "wird nicht geschrieben: " + *why);
    return kFailed;
  }
  const std::string title = a.input.read.name.value_or(title_for(a.in, a.out));
  const Sheet sheet =
      sheet_of(*read, a.takt ? std::optional<Metre>(metre_of(*a.takt)) : std::nullopt,
               a.tonart ? key_named(*a.tonart) : std::nullopt);
  if (!written.engraved)
    return write_output(
        a.out,
        [&](const dos::disk::PieceWriter& write) {
          return write_melody(*out_format, m, title, write, sheet);
        },
        a.force);

  const auto ly = write_melody(Format::ly, m, title, sheet);
  const auto engraved = engrave(std::string(ly.begin(), ly.end()), *written.engraved);
  if (engraved.file) return write_output(a.out, *engraved.file, a.force);
  const std::string kept =
      a.out == "-" ? "-" : std::filesystem::path(a.out).replace_extension(".ly").string();
  const int wrote = kept == "-" ? kFailed : write_output(kept, ly, a.force);
  const std::string keeps = wrote == kOk ? "; die Noten stehen in " + kept : "";
  if (engraved.not_installed)
    fail(a.out, "lilypond ist nicht installiert (Debian-Paket „lilypond“)" + keeps);
  else
    fail(a.out, engraved.error + keeps);
  return kFailed;
}

void telling_options(cli::Command& cmd) {
  cmd.flag("-q,--leise", telling.quiet, fit("nur Fehler melden, keine Warnungen und Hinweise"));
  cmd.flag("--ausführlich", telling.detailed,
           fit("zu jeder zusammenfassenden Warnung jede einzelne Stelle"));
}

void format_option(cli::Command& cmd, std::optional<std::string>& format, const char* name,
                   const std::string& help) {
  cmd.option(name, format, fit(help), {.type_name = "FORMAT"});
}

void input_options(cli::Command& cmd, Input& in) {
  format_option(cmd, in.format, "--von", "Format der Eingabe statt ihrer Endung (nötig bei -)");
  cmd.option("--spur", in.read.midi.track,
             fit("MIDI: die Spur (ab 1); ohne --spur und --kanal die Stimme der Melodie"),
             {.type_name = "N", .range = std::pair{1, 65535}});
  cmd.option("--kanal", in.read.midi.channel, "MIDI: der Kanal (1 bis 16)",
             {.type_name = "N", .range = std::pair{1, 16}});
  cmd.option("--name", in.read.name,
             fit("RTTTL und ABC: der Klingelton oder das Stück dieses Namens (ABC auch die "
                 "Nummer nach X:); beim Umwandeln auch der Name im RTTTL und der Titel der "
                 "Noten (sonst der Dateiname)"),
             {.type_name = "TEXT"});
  telling_options(cmd);
}

// The facts of each file, one table.
int show_info(const std::vector<std::string>& files, const Input& in) {
  std::vector<InfoRow> rows;
  int worst = kOk;
  for (const std::string& file : files) {
    int status = kOk;
    if (const auto r = load(file, in, status))
      rows.push_back(info_of(shown_name(file), *r->melody));
    worst = std::max(worst, status);
  }
  if (!rows.empty()) std::fputs(info_table(rows).c_str(), stdout);
  return worst;
}

int play_file(const std::string& file, const Input& in) {
  int status = kOk;
  const auto r = load(file, in, status);
  if (!r) return status;
  return play(*r->melody);
}

// What a subcommand does once the command line is parsed.
using Action = std::function<int()>;

// Each subcommand declares its arguments and options on its command and returns its
// action, which holds what the parse fills in.
Action declare_info(cli::Command& cmd) {
  struct Args {
    std::vector<std::string> files;
    Input input;
  };
  auto a = std::make_shared<Args>();
  cmd.option("DATEI", a->files, "Melodiedateien", {.type_name = "", .required = true});
  input_options(cmd, a->input);
  return [a] { return show_info(a->files, a->input); };
}

Action declare_convert(cli::Command& cmd) {
  auto a = std::make_shared<ConvertArgs>();
  cmd.option("EIN", a->in, "gelesene Datei (- für die Standardeingabe)",
             {.type_name = "DATEI", .required = true});
  cmd.option("AUS", a->out, "geschriebene Datei (- für die Standardausgabe)",
             {.type_name = "DATEI", .required = true});
  cmd.flag("-f,--force", a->force, "eine vorhandene Ausgabedatei ersetzen");
  format_option(cmd, a->to, "--nach", "Format der Ausgabe statt ihrer Endung (nötig bei -)");
  cmd.option("--takt", a->takt,
             fit("Noten: die Taktart (3/4, 6/8 …) statt der aus der MIDI- oder ABC-Datei oder "
                 "4/4"),
             {.type_name = "TAKT", .check = metre_error});
  cmd.option("--tonart", a->tonart,
             fit("Noten: die Tonart (G-Dur, e-Moll …) statt der aus der MIDI- oder ABC-Datei "
                 "oder der mit den wenigsten Vorzeichen"),
             {.type_name = "TONART", .check = key_error});
  input_options(cmd, a->input);
  return [a] { return convert(*a); };
}

Action declare_play(cli::Command& cmd) {
  struct Args {
    std::string file;
    Input input;
  };
  auto a = std::make_shared<Args>();
  cmd.option("DATEI", a->file, "die Melodiedatei", {.type_name = "", .required = true});
  input_options(cmd, a->input);
  return [a] { return play_file(a->file, a->input); };
}

Action declare_voices(cli::Command& cmd) {
  struct Args {
    std::vector<std::string> files;
    Input input;
  };
  auto a = std::make_shared<Args>();
  cmd.option("DATEI", a->files, voice_formats(" oder ") + "en",
             {.type_name = "DATEI", .required = true});
  format_option(cmd, a->input.format, "--von", "Format der Eingabe statt ihrer Endung");
  cmd.option("--name", a->input.read.name,
             fit("ABC: das Stück mit dieser Nummer (X:) oder diesem Titel"), {.type_name = "TEXT"});
  return [a] { return list_voices_of(a->files, a->input); };
}

struct Subcommand {
  const char* name;
  std::string help;
  Action (*declare)(cli::Command&);
};

std::vector<Subcommand> subcommands() {
  return {
      {"info", "je Datei: Zeilen, Dauer, Geschwindigkeit, Tonumfang, ob sie in den Gong passt",
       declare_info},
      {"convert", "eine Melodie in ein anderes Format umwandeln", declare_convert},
      {"play", "eine Melodie abspielen wie der Editor (Strg+C hält an)", declare_play},
      {"spuren",
       "je " + voice_formats(" oder ") +
           " ihre Stimmen (Spur und Kanal): Name, Instrument, Noten, Tonumfang, wie lange sie "
           "klingt, und welche ohne --spur gelesen wird",
       declare_voices},
  };
}

// ".mid, .midi und .kar (MIDI), …": each format by its extensions and what it is, the
// formats that the help describes alike, one after another, sharing the words.
std::string formats_help() {
  const auto about = [](const FormatRow& r) {
    return std::string(r.about) + (!r.reads()    ? ", nur schreiben"
                                   : !r.writes() ? ", nur lesen"
                                                 : "");
  };
  const auto rows = format_table();
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> extensions;
    for (const std::string_view name : rows[i].names)
      if (!name.empty()) extensions.push_back(std::string(".").append(name));
    if (i > 0) out += ", ";
    out += listed(extensions, " und ");
    if (i + 1 == rows.size() || about(rows[i + 1]) != about(rows[i]))
      out.append(" (").append(about(rows[i])).append(")");
  }
  return out;
}

int run(int argc, char** argv) {
  cli::Program app{"Melodiedateien des Türgong-Editors umwandeln, ansehen und abspielen.",
                   "tuergong-lid"};
  app.options_group("Optionen");
  app.help_flag("-h,--help", "diese Hilfe zeigen");
  app.version_flag("--version", std::string("tuergong-lid ") + app::kVersion, "die Version zeigen");
  app.require_subcommand();
  app.footer(
      fit(std::string("Formate nach der Endung: ")
              .append(formats_help())
              .append(". - ist die Standardein- oder -ausgabe.\n"
                      "Rückgabewert: 0 gelungen, 1 Eingabe falsch oder Umwandlung misslungen, 2 "
                      "falscher Aufruf, 130 Abspielen mit Strg+C angehalten. Tonausgabe beim "
                      "Abspielen: TUERGONG_SOUND=audio, pcspkr, wav:DATEI oder none."),
          80));

  std::vector<std::pair<cli::Command, Action>> actions;
  for (const Subcommand& s : subcommands()) {
    cli::Command cmd = app.subcommand(s.name, fit(s.help));
    cmd.group("Befehle").help_flag("-h,--help", "diese Hilfe zeigen");
    actions.emplace_back(cmd, s.declare(cmd));
  }
  if (const int status = app.parse(argc, argv); status >= 0) return status;
  for (const auto& [cmd, action] : actions)
    if (cmd.given()) return action();
  return kUsage;  // require_subcommand(1) lets no command line through without one
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond ulimit -f fails with a message; a signal that ends the program leaves
  // no hidden output file behind (the handlers run the hooks, then the signal ends it).
  platform::file_writes_report_errors();
  // Registered before the signal handlers are installed, so that a signal they catch already finds
  // the hook.
  platform::add_last_moment_hook(dos::disk::remove_pending_replacements);
  platform::terminal_signals_install(-1, "");
  return cli::run_guarded("tuergong-lid", [&] { return run(argc, argv); });
}
