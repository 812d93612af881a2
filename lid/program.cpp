#include "lid/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

extern char** environ;

namespace lid {

std::optional<std::string> on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool run_program(const std::vector<std::string>& args, const std::string& log) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.reserve(copy.size() + 1);
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Comes after the log is opened as 1, so that both streams share one file position and do not
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A program ended by a signal has no exit status and counts as failed.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files through C's stdio rather than streams, which would bring the locales into the page.
// The file closed by a direct call: a pointer to fclose would be a call through a pointer.
struct Close {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Close>;

std::string read_all(const std::filesystem::path& p) {
  const File in(std::fopen(p.c_str(), "rb"));
  std::string bytes;
  char block[4096];
  for (size_t n; in && (n = std::fread(block, 1, sizeof block, in.get())) > 0;)
    bytes.append(block, n);
  return bytes;
}

void write_all(const std::filesystem::path& p, std::string_view bytes) {
  const File out(std::fopen(p.c_str(), "wb"));
  if (out) std::fwrite(bytes.data(), 1, bytes.size(), out.get());
}

TempFolder::TempFolder() {
  std::error_code ec;  // a TMPDIR that names no folder makes none, without throwing
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  // mkdtemp replaces the XXXXXX in place, so name holds the real path afterwards.
  std::string name = (temp / "tuergong-lid-XXXXXX").string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace lid
