// Other programs the converter runs (lilypond, abc2midi): found on the PATH, run with
// their output in a log file.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lid {

// The path of `program` in a folder of the PATH, or nothing.
std::optional<std::string> on_path(const char* program);

// Runs args[0] with the arguments that follow, standard input empty, standard output and
// error into `log`. True when it ran and ended with status 0.
bool run_program(const std::vector<std::string>& args, const std::string& log);

// A whole file, empty when it cannot be read; a file made of `bytes` (as far as it can be).
std::string read_all(const std::filesystem::path& p);
void write_all(const std::filesystem::path& p, std::string_view bytes);

// A fresh temporary folder, removed with its contents when this ends.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lid
