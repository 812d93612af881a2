/*
 * Spawns setpriv on this same binary, filtered to the running test, and reduces the child's exit
 * status to a bool.
 */
#include "support/unprivileged.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace testing_support {

bool passes_as_unprivileged_user(const std::vector<std::string>& env) {
  // Resolved here because in the child the link would name setpriv itself.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> env_text = env;
  // Inherited variables go after `env`, so a first-match lookup finds the caller's value.
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  // Pointers are taken only once env_text is complete, as growth could move the strings.
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  const char* argv[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        "--",      exe.c_str(),     filter.c_str(),  nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "setpriv", nullptr, nullptr, const_cast<char**>(argv), envp.data()) != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal counts as failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
