// What the three programs share on their command lines: the exit statuses, CLI11 speaking
// German (labels, usage lines, error lines), and help text broken to a terminal's width.
#pragma once
#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>

#include "cli/exit_status.h"

namespace cli {

// The help's column of option names; descriptions stand to its right.
inline constexpr std::size_t kNameColumn = 34;

// Breaks text at blanks so that no line runs past width characters (UTF-8 counted as
// characters); CLI11 indents the lines after a break.
std::string fit(const std::string& text, std::size_t width = 80 - kNameColumn);

// A path on lines of its own of at most width characters, each but the last broken after
// a slash where one allows it: the lines joined without a separator give the path back.
std::string fit_path(const std::string& path, std::size_t width = 80);

// Gives app (and the subcommands added to it afterwards) German labels, and makes every
// parse error print "PROGRAM: reason", the usage line and where to read more, on stderr.
void german(CLI::App& app);

// The error line, usage line and hint for e, in the words of the help text.
std::string usage_error(const CLI::App* app, const CLI::Error& e);

// Replaces the usage line that CLI11 composes by the program's own lines (for programs
// whose usage has alternatives, "Aufruf: P --pty ...\n        P --device ...\n").
void set_usage(CLI::App& app, std::string lines);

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

// Parses argv; on a usage error prints it and returns kUsage, on --help or --version
// (where CLI11 handles them) prints them and returns kOk; otherwise returns -1.
int parse(CLI::App& app, int argc, char** argv);

}  // namespace cli
