// What the three programs share on their command lines: the exit statuses, CLI11 speaking
// German (labels, usage lines, error lines), and help text broken to a terminal's width.
#pragma once
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace cli {

// The help's column of option names; descriptions stand to its right.
inline constexpr std::size_t kNameColumn = 34;

// Breaks text at blanks so that no line runs past width characters (UTF-8 counted as
// characters); CLI11 indents the lines after a break.
std::string fit(const std::string& text, std::size_t width = 80 - kNameColumn);

// A path on lines of its own of at most width characters, each but the last broken after
// a slash where one allows it: the lines joined without a separator give the path back.
std::string fit_path(const std::string& path, std::size_t width = 80);

// kFailed, with a line on stderr, when what the program wrote to standard output (its help,
// say) could not be written all, as on a full disk; else status.
int output_written(const char* program, int status);

// Runs a program's body. An exception that escapes it ends the program with kFailed and a
// line "PROGRAM: unerwarteter Fehler: what" on stderr, after the stack has unwound, so the
// destructors restore the terminal and remove temporary files first.
template <class Body>
int run_guarded(const char* program, Body&& body) noexcept {
  try {
    return output_written(program, body());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: unerwarteter Fehler: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unerwarteter Fehler\n", program);
  }
  return kFailed;
}

// How an option shows in the help and what it takes.
struct Takes {
  std::optional<std::string> type_name{};  // the value's name in the help ("" for none)
  bool required = false;
  std::optional<std::pair<int, int>> range{};  // the numbers it takes, both included
  // The reason a value is refused ("" when it is taken).
  std::function<std::string(const std::string&)> check{};
};

// One command of a program's command line (the program itself or one of its subcommands):
// its flags, options and arguments, each bound to the variable the parse fills in, with
// CLI11 speaking German behind it. CLI11 itself stays in command_line.cpp.
class Command {
 public:
  using Takes = cli::Takes;

  // A flag; one that takes no value refuses "--help=0" and the like.
  Command& flag(const std::string& names, bool& value, const std::string& help = "",
                bool takes_no_value = false);
  // An option (names with dashes) or an argument (a name without), into a std::string,
  // std::optional<std::string>, std::optional<int> or std::vector<std::string>.
  template <class T>
  Command& option(const std::string& names, T& value, const std::string& help = "",
                  const Takes& takes = {});
  // The help flag under these names ("": none, the program reads --help itself).
  Command& help_flag(const std::string& names = "", const std::string& help = "");
  // The heading the help lists this command under in its parent's help.
  Command& group(const std::string& heading);
  Command subcommand(const std::string& name, const std::string& help);
  // After the parse: whether this command was given; the arguments no option took.
  bool given() const;
  std::vector<std::string> remaining() const;

 protected:
  explicit Command(CLI::App* app) : app_(app) {}
  CLI::App* app_;
};

// A program's command line.
class Program : public Command {
 public:
  Program(const std::string& description, const std::string& name);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Program& version_flag(const std::string& names, const std::string& version,
                        const std::string& help);
  // The program's own usage lines in place of the one CLI11 composes (for programs whose
  // usage has alternatives, "Aufruf: P --pty ...\n        P --device ...\n").
  Program& usage(std::string lines);
  Program& footer(const std::string& text);
  // The heading of the options in the help.
  Program& options_group(const std::string& heading);
  Program& require_subcommand();
  // Arguments no option takes are left for remaining() instead of refused.
  Program& allow_extras();
  // Parses argv; on a usage error prints it and returns kUsage, on --help or --version
  // (where CLI11 handles them) prints them and returns kOk; otherwise returns -1.
  int parse(int argc, char** argv);

 private:
  std::unique_ptr<CLI::App> own_;
};

}  // namespace cli
