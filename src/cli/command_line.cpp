#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

namespace cli {

// Copies character by character and, once a line is too long, turns its last blank into a line
// break. With width 5, "aa bbb c" overruns at the third b, so the blank before bbb becomes the
// break and column restarts at 3. A word longer than width stays whole.
std::string fit(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t column = 0, last_blank = std::string::npos;
  // UTF-8 continuation bytes take no column, so "nötig" counts 5 although it has 6 bytes.
  const auto counts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  for (const char c : text) {
    out += c;
    if (c == '\n') {
      column = 0;
      last_blank = std::string::npos;
      continue;
    }
    if (c == ' ') last_blank = out.size() - 1;
    if (counts(c)) ++column;
    if (column > width && last_blank != std::string::npos) {
      out[last_blank] = '\n';
      column = 0;
      for (std::size_t i = last_blank + 1; i < out.size(); ++i)
        if (counts(out[i])) ++column;
      last_blank = std::string::npos;
    }
  }
  return out;
}

std::string fit_path(const std::string& path, std::size_t width) {
  const auto starts_character = [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  };
  std::string out, line;
  std::size_t columns = 0, after_slash = 0;  // where line may break; 0: nowhere yet
  for (const char c : path) {
    if (starts_character(c) && columns == width) {
      // This character would pass the width: break after the last slash, or here.
      const std::size_t cut = after_slash > 0 ? after_slash : line.size();
      out += line.substr(0, cut) + '\n';
      line.erase(0, cut);
      columns = static_cast<std::size_t>(std::count_if(line.begin(), line.end(), starts_character));
      after_slash = 0;
    }
    line += c;
    if (starts_character(c)) ++columns;
    if (c == '/') after_slash = line.size();
  }
  return out + line + '\n';
}

namespace {

// "info, convert oder play": the subcommands a program takes, for "ein Befehl fehlt".
std::string subcommand_list(const CLI::App* app) {
  // The filter that accepts everything is needed: without one, CLI11 returns just the subcommands
  // given on the command line.
  const auto subs = app->get_subcommands([](const CLI::App*) { return true; });
  std::string list;
  for (std::size_t i = 0; i < subs.size(); ++i) {
    if (i > 0) list += i + 1 == subs.size() ? " oder " : ", ";
    list += subs[i]->get_name();
  }
  return list;
}

class FixedUsage final : public CLI::Formatter {
 public:
  // The lines must bring their own "Aufruf:" and closing line break, since usage_error puts the
  // help hint straight after them.
  explicit FixedUsage(std::string lines) : lines_(std::move(lines)) {}
  std::string make_usage(const CLI::App*, std::string) const override { return lines_; }

 private:
  std::string lines_;
};

const CLI::App* root_of(const CLI::App* app) {
  while (app->get_parent()) app = app->get_parent();
  return app;
}

// The subcommand the error belongs to: the last one given on the command line, else app.
const CLI::App* innermost(const CLI::App* app) {
  for (auto subs = app->get_subcommands(); !subs.empty(); subs = app->get_subcommands())
    app = subs.back();
  return app;
}

}  // namespace

namespace {

// One form of CLI11's error lines: the error's class, the whole message with its parts in
// groups, and the German line with the groups put back ($1, $2, ...) as they came. Only
// the form is translated: a part the user gave (a value, an extra argument) comes back as
// it was, whatever words it holds.
struct Form {
  bool (*of)(const CLI::Error&);
  std::regex english;
  const char* german;
};

template <class E>
bool of_class(const CLI::Error& e) {
  return dynamic_cast<const E*>(&e) != nullptr;
}

const std::vector<Form>& forms() {
  // A user's part: any bytes, newlines included. A name: an option or argument of ours.
  static const std::string value = R"(([\s\S]*))", name = R"((\S+))", count = "([0-9]+)",
                           number = R"((-?[0-9][0-9.e+-]*))";
  static const std::vector<Form> kForms = {
      {of_class<CLI::ExtrasError>,
       std::regex("The following arguments? (?:was|were) not expected: " + value),
       "unerwartet: $1"},
      {of_class<CLI::RequiredError>, std::regex(name + " is required"), "$1 fehlt"},
      {of_class<CLI::ConversionError>, std::regex("Could not convert: " + name + " = " + value),
       "ungültiger Wert: $1 = $2"},
      {of_class<CLI::ConversionError>,
       std::regex("The value " + value + " is not an allowed value for " + name),
       "ungültiger Wert: $2 = $1"},
      {of_class<CLI::ConversionError>, std::regex(name + ": too many inputs for a flag"),
       "$1: zu viele Werte für einen Schalter"},
      {of_class<CLI::ConversionError>, std::regex(name + ": Should be true/false or a number"),
       "$1: true, false oder eine Zahl erwartet"},
      {of_class<CLI::ValidationError>,
       std::regex(name + ": Value " + value + " not in range " + number + " to " + number),
       "$1: Wert „$2“ liegt außerhalb von $3 bis $4"},
      // A check of the program's own, which says what is wrong in German.
      {of_class<CLI::ValidationError>, std::regex(name + ": " + value), "$1: $2"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex("Expected (?:exactly|at least) [0-9]+ arguments? to " + name + ", got 0"),
       "ein Wert fehlt bei $1"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex("Expected exactly " + count + " arguments? to " + name + ", got " + count),
       "$2: $3 Werte statt $1"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex("Expected at least " + count + " arguments? to " + name + ", got " + count),
       "$2: $3 Werte statt mindestens $1"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex(name + ": [0-9]+ required " + value + " missing"), "$1: ein Wert fehlt"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex(name + ": At Most " + count + " required but received " + count),
       "$1: zu oft angegeben ($3-mal, höchstens $2-mal)"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex(name + ": At least " + count + " required but received " + count),
       "$1: zu selten angegeben ($3-mal, mindestens $2-mal)"},
      {of_class<CLI::ArgumentMismatch>,
       std::regex("-*" + name + " was given a disallowed flag override"), "--$1 nimmt keinen Wert"},
  };
  return kForms;
}

// The reason in German; a form this table does not know stays as CLI11 gave it.
std::string reason(const CLI::App* app, const CLI::Error& e) {
  std::string text = e.what();
  if (of_class<CLI::RequiredError>(e) && text == "A subcommand is required") {
    // A word where the command belongs is no missing command but an unknown one.
    const auto remaining = app->remaining();
    return (remaining.empty() ? "ein Befehl fehlt ("
                              : "unbekannter Befehl: " + remaining[0] + " (") +
           subcommand_list(app) + ")";
  }
  std::smatch parts;
  for (const Form& f : forms())
    if (f.of(e) && std::regex_match(text, parts, f.english)) return parts.format(f.german);
  return text;
}

}  // namespace

std::string usage_error(const CLI::App* given, const CLI::Error& e) {
  const CLI::App* app = innermost(given);
  const std::string text = reason(app, e);
  std::string name = app->get_name();
  for (const CLI::App* p = app->get_parent(); p; p = p->get_parent())
    name.insert(0, p->get_name() + " ");
  const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app->get_formatter());
  const std::string usage = formatter ? formatter->make_usage(app, name) : "";
  return root_of(app)->get_name() + ": " + text + "\n" + usage + "Mehr mit „" + name +
         " --help“.\n";
}

void german(CLI::App& app) {
  app.failure_message(usage_error);
  auto f = app.get_formatter();
  f->label("Usage", "Aufruf");
  f->label("OPTIONS", "OPTIONEN");
  f->label("SUBCOMMAND", "BEFEHL");
  f->label("SUBCOMMANDS", "BEFEHLE");
  f->label("Positionals", "Argumente");
  f->label("REQUIRED", "(nötig)");
  f->label("TEXT", "TEXT");
  f->label("INT", "ZAHL");
  f->column_width(kNameColumn);
}

void set_usage(CLI::App& app, std::string lines) {
  auto f = std::make_shared<FixedUsage>(std::move(lines));
  f->column_width(kNameColumn);
  app.formatter(f);
}

int output_written(const char* program, int status) {
  // std::cout is flushed first because its text may pass through stdout's buffer; a full disk may
  // show only when that is flushed too.
  std::cout.flush();
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::cout.fail();
  // A status that already reports a failure is kept.
  if (!lost || status != kOk) return status;
  std::fprintf(stderr, "%s: die Ausgabe ließ sich nicht ganz schreiben\n", program);
  return kFailed;
}

int parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // exit prints the message, but its return value is CLI11's own error number, so kUsage is
    // returned instead.
    app.exit(e);
    return kUsage;
  }
  return -1;
}

namespace {

// The help's look and what an option takes, as CLI11 is told them.
CLI::Option* apply(CLI::Option* o, const Command::Takes& takes) {
  if (takes.type_name) o->type_name(*takes.type_name);
  if (takes.required) o->required();
  if (takes.range) o->check(CLI::Range(takes.range->first, takes.range->second).description(""));
  if (takes.check) o->check(takes.check);
  return o;
}

}  // namespace

Command& Command::flag(const std::string& names, bool& value, const std::string& help,
                       bool takes_no_value) {
  CLI::Option* o = app_->add_flag(names, value, help);
  if (takes_no_value) o->disable_flag_override();
  return *this;
}

template <class T>
Command& Command::option(const std::string& names, T& value, const std::string& help,
                         const Takes& takes) {
  apply(app_->add_option(names, value, help), takes);
  return *this;
}
template Command& Command::option(const std::string&, std::string&, const std::string&,
                                  const Takes&);
template Command& Command::option(const std::string&, std::optional<std::string>&,
                                  const std::string&, const Takes&);
template Command& Command::option(const std::string&, std::optional<int>&, const std::string&,
                                  const Takes&);
template Command& Command::option(const std::string&, std::vector<std::string>&, const std::string&,
                                  const Takes&);

Command& Command::help_flag(const std::string& names, const std::string& help) {
  app_->set_help_flag(names, help);
  return *this;
}

Command& Command::group(const std::string& heading) {
  app_->group(heading);
  return *this;
}

Command Command::subcommand(const std::string& name, const std::string& help) {
  return Command(app_->add_subcommand(name, help));
}

bool Command::given() const { return app_->parsed(); }

std::vector<std::string> Command::remaining() const { return app_->remaining(); }

Program::Program(const std::string& description, const std::string& name)
    : Command(nullptr), own_(std::make_unique<CLI::App>(description, name)) {
  app_ = own_.get();
  german(*app_);
}

Program::~Program() = default;

Program& Program::version_flag(const std::string& names, const std::string& version,
                               const std::string& help) {
  app_->set_version_flag(names, version, help);
  return *this;
}

Program& Program::usage(std::string lines) {
  set_usage(*app_, std::move(lines));
  return *this;
}

Program& Program::footer(const std::string& text) {
  app_->footer(text);
  return *this;
}

Program& Program::options_group(const std::string& heading) {
  app_->option_defaults()->group(heading);
  return *this;
}

Program& Program::require_subcommand() {
  app_->require_subcommand(1);
  return *this;
}

Program& Program::allow_extras() {
  app_->allow_extras();
  return *this;
}

int Program::parse(int argc, char** argv) { return cli::parse(*app_, argc, argv); }

}  // namespace cli
